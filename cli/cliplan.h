#pragma once

#include "engine/controlstringproblem.h"
#include "workflow/core/decision.h"
#include "workflow/core/namelist.h"
#include "workflow/core/narrowcolumn.h"
#include "workflow/core/renameplan.h"
#include "workflow/core/uniformcolumn.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The entries that the PATHs of a command line stand for, in row order. The names lie back to
// back in a few large buffers rather than a string each: a million entries cost their bytes
// and a few more per row.
struct CliEntries {
    std::vector<PlanDirectory> directories; // each directory once, however it was spelled
    NameList names;
    UniformColumn<std::uint32_t> directoryOf;
    std::vector<std::string> problems; // PATHs or directories that could not be read
    // Per entry the inode its directory's read gave it (d_ino); 0 where there was no read, or
    // for a directory, which may be a mount point whose inode stat sees is another.
    NarrowColumn inodes;
    // Per entry its counter; empty: the counter is the entry's row.
    std::vector<int> counters;
    // Per directory: whether it was read whole (not only named through files in it), and
    // then the names it held that are no entries: hidden ones, special files, subdirectories
    // of a recursive read, names the filter left out.
    std::vector<char> readWhole;
    std::vector<std::vector<std::string>> otherNames;

    std::size_t size() const { return names.size(); }
    void add(std::string_view name, std::uint32_t directory, std::uint64_t inode);
    // Keeps these rows, in this order (a filter, a sort, entries reached twice left out).
    void keepRows(const std::vector<std::uint32_t> &rows);
    int counterOf(std::size_t row) const { return counters.empty() ? int(row) : counters[row]; }
    // For the table: entries of "." without "./".
    std::string pathOf(std::size_t row) const;
    std::string pathIn(std::size_t row, std::string_view name) const;
    // For other programs: always with the directory, so that no path begins with "-".
    std::string fullPathIn(std::size_t row, std::string_view name) const;
};

// A directory stands for its entries as the window lists it (recursively with `recursive`),
// anything else for that one entry. An entry reached twice is kept where it came first.
// With AsEntries, a directory too stands for itself alone (a name map names entries).
enum class GivenPaths { Expand, AsEntries };
CliEntries gatherEntries(const std::vector<std::string> &paths, bool recursive,
                         GivenPaths given = GivenPaths::Expand);

// Keeps the entries whose name matches; false with a message when the pattern is wrong.
bool filterEntries(CliEntries &entries, const std::string &pattern, std::string &error);

// The new names and what a run would do with each row (see decideRows).
struct CliPlan {
    std::vector<RowDecision> rows;
    bool rejected = false;        // the engine refused the control string
    ControlStringProblem problem; // and why, where it knows more

    // Per row its RowNote bits (workflow/core/rownote.h); empty when no row has a note.
    std::vector<std::uint8_t> notes;
    std::uint8_t notesOf(std::size_t row) const { return row < notes.size() ? notes[row] : 0; }

    NameList newNames; // one a row, back to back
    std::string_view newName(std::size_t row) const { return newNames[row]; }

    // With forExecution, where the planning read them without a lookup of its own; unknown
    // otherwise.
    std::vector<FileIdentity> identities;
    // What each directory held, per entry's directory; the run takes the complete ones as its
    // own read. They refer to the entries' names: the entries stay where they are while it runs.
    std::vector<std::unique_ptr<DirectorySnapshot>> snapshots;

    std::size_t count(RowStatus status) const;
    bool clean() const { return count(RowStatus::Conflict) == 0 && count(RowStatus::Refused) == 0; }
};

// Counters run from 0 over the rows. With `overwrite`, a name held by an entry outside the run
// is no conflict. `forExecution` keeps the identities read on the way for the run.
CliPlan planEntries(const CliEntries &entries, std::string_view controlString, bool overwrite,
                    bool forExecution = false);

// The same decision for new names from elsewhere (a name map, edited lines): one per entry, in
// row order.
CliPlan planNames(const CliEntries &entries, const std::vector<std::string> &newNames,
                  bool overwrite, bool forExecution = false);
