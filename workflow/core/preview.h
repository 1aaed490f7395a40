#pragma once

#include "engine/controlstringproblem.h"
#include "workflow/core/directorylisting.h"
#include "workflow/core/namelist.h"
#include "workflow/core/numbering.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class WorkerPool;

// The new names that a control string gives the selected entries, and what a rename run will
// meet with each.
//
// Each selected entry gets the engine's result for its name, its full path (directory + "/" +
// name) and its counter, the ordinal among the selected entries from 0. With showUnselected the
// rows stay aligned with the entries and unselected ones keep their names; without it only the
// selected entries have rows.
//
//   names a b c, b unselected, "n(1)":   rows "1" "2"   (with showUnselected: "1" "b" "2")
//
// Large selections are shared out in slices over a pool of threads, one engine per slice; the
// rows are those of one engine walking the entries in order.

// Why a row cannot be carried out as it shows; a row may have several.
enum PreviewMark : std::uint8_t {
    // The name is refused: empty, "." or "..", "/" or NUL in it, too long.
    MarkRefused = 1,
    // Another row of the run gets the same name in the same directory and keeps it: this row
    // is the second (or later) one, or the name is that row's unchanged own one.
    MarkSameName = 2,
    // An entry outside the run holds the name: the run will ask.
    MarkTaken = 4,
    // The name starts with ".": the file is left out of the next read.
    MarkHidden = 8,
    // The name is that of a row of the run that cannot move itself, so this one cannot either:
    // the rows of a chain whose end is taken.
    MarkKept = 16,
};

struct Preview {
    // The engine refused the control string for some entry; rows and marks are then empty.
    bool rejected = false;
    // When rejected: the engine's reason, for the first entry it refused.
    ControlStringProblem problem;
    NameList rows;
    // One set of PreviewMark bits per row; empty when the listing was not given.
    std::vector<std::uint8_t> marks;
    // One set of RowNote bits per row (workflow/core/rownote.h); empty when no row has one.
    std::vector<std::uint8_t> notes;
};

// listing supplies the names, directories and what each directory holds; selected has one
// flag per row (missing flags count as clear). With withMarks false, marks stay empty.
// pool may be null: everything then runs on the caller's thread. With PerDirectory the counter
// is the ordinal among the selected entries of the entry's directory.
void computePreview(Preview &out, std::string_view controlString, const DirectoryListing &listing,
                    const std::vector<char> &selected, bool showUnselected, bool withMarks = true,
                    WorkerPool *pool = nullptr, Numbering numbering = Numbering::Running);
