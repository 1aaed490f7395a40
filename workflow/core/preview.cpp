#include "workflow/core/preview.h"

#include "engine/controlstringengine.h"
#include "workflow/core/decision.h"
#include "workflow/core/renamename.h"
#include "workflow/core/rownote.h"
#include "workflow/core/workerpool.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace {

// Below this many rows a slice is not worth a thread's start.
constexpr std::size_t sliceRows = 2048;

bool isSelected(const std::vector<char> &selected, std::size_t row)
{
    return row < selected.size() && selected[row];
}

// What the decision needs of each selected row, by its ordinal among the selected rows.
// Left unfilled when made: the slices write every element, in parallel, so that a million
// rows cost no pass of zeroes on one thread. In pages of their own, which go back to the
// system with the keystroke.
struct Chosen {
    std::size_t count = 0;
    // Every listing row is chosen: the k-th is row k, and sources stays empty.
    bool everyRow = false;
    NameList::Pages<std::uint32_t> sources; // its listing row
    NameList::Pages<std::uint64_t> hash;    // of directory and new name
};

// What keeps a conflicting row where it is, as the list shows it.
std::uint8_t conflictMark(const RowDecision &d, const RowDecision *decisions)
{
    switch (d.reason) {
    case Reason::SameNewName:
        return MarkSameName;
    case Reason::KeptName:
        // A row that keeps its own name holds it like a second row that takes it; a refused one
        // stands there like any entry outside the run.
        switch (decisions[d.other].status) {
        case RowStatus::Unchanged:
            return MarkSameName;
        case RowStatus::Refused:
            return MarkTaken;
        default:
            return MarkKept;
        }
    default:
        return MarkTaken;
    }
}

// Row k's mark from its decision, over what the engine's pass left there (hidden or not).
void markRow(Preview &out, const Chosen &chosen, const RowDecision *decisions, bool showUnselected,
             std::size_t k)
{
    const RowDecision &d = decisions[k];
    const std::size_t source = chosen.everyRow ? k : chosen.sources[k];
    std::uint8_t &mark = out.marks[showUnselected ? source : k];
    if (d.status == RowStatus::Refused)
        mark = MarkRefused;
    else if (d.status == RowStatus::Conflict)
        mark |= conflictMark(d, decisions);
}

// Rows with a note are few: each slice lists its own, and the notes take room only when there are.
using NotedRows = std::vector<std::vector<std::uint32_t>>;

void spreadNotes(Preview &out, const NotedRows &noted, std::size_t rows)
{
    out.notes.clear();
    for (const std::vector<std::uint32_t> &slice : noted) {
        if (!slice.empty() && out.notes.empty())
            out.notes.assign(rows, 0);
        for (const std::uint32_t row : slice)
            out.notes[row] |= NoteFileDate;
    }
}

} // namespace

void computePreview(Preview &out, std::string_view controlString, const DirectoryListing &listing,
                    const std::vector<char> &selected, bool showUnselected, bool withMarks,
                    WorkerPool *pool, Numbering numbering)
{
    const std::size_t rows = listing.size();
    out.rejected = false;
    out.problem = ControlStringProblem();
    out.marks.clear();
    out.notes.clear();

    std::size_t slices = 1;
    if (pool && pool->size() > 1)
        slices =
            std::max<std::size_t>(1, std::min<std::size_t>(pool->size() * 4, rows / sliceRows));
    std::vector<std::size_t> bounds(slices + 1), firstCounter(slices + 1, 0);
    for (std::size_t s = 0; s <= slices; ++s)
        bounds[s] = rows * s / slices;
    for (std::size_t s = 0; s < slices; ++s) {
        std::size_t n = 0;
        const std::size_t end = std::min(bounds[s + 1], selected.size());
        for (std::size_t r = bounds[s]; r < end; ++r)
            n += selected[r] != 0;
        firstCounter[s + 1] = firstCounter[s] + n;
    }
    const std::size_t chosenCount = firstCounter[slices];
    // Per directory the counters are known only after the rows before: one walk gives them.
    const std::vector<int> perDirectory =
        numbering == Numbering::PerDirectory
            ? countersOf(
                  rows, [&listing](std::size_t row) { return listing.readOf[row]; }, selected,
                  numbering)
            : std::vector<int>();

    Chosen chosen;
    if (withMarks) {
        chosen.count = chosenCount;
        chosen.everyRow = chosenCount == rows;
        chosen.sources.makeScratch();
        chosen.hash.makeScratch();
        if (!chosen.everyRow)
            chosen.sources.resizeForOverwrite(chosenCount);
        chosen.hash.resizeForOverwrite(chosenCount);
        out.marks.assign(showUnselected ? rows : chosenCount, 0);
    }
    // The decision looks at each row in the engine's pass, while the row's names are in cache.
    NameList::Pages<RowDecision> decisions;
    std::optional<ListingDecision> decision;
    if (withMarks && chosenCount) {
        decisions.makeScratch();
        decisions.resizeForOverwrite(chosenCount);
        ListingRows looked;
        looked.listing = &listing;
        looked.selected = &selected;
        looked.count = chosenCount;
        looked.sources = chosen.everyRow ? nullptr : chosen.sources.data();
        looked.newNames = &out.rows;
        looked.byListingRow = showUnselected;
        looked.hashes = chosen.hash.data();
        decision.emplace(&decisions[0], looked, firstCounter, pool);
    }

    NotedRows noted(slices);
    std::atomic<bool> rejected{false};
    // Each slice's reason; the earliest slice that has one gives the one shown.
    std::vector<ControlStringProblem> problems(slices);
    out.rows.resetSegments(slices);
    // Every slice's room is mapped here, before the threads start: a mapping made while
    // other threads fault pages in stalls them all, and each growth would map, copy and unmap.
    // Names of a slice are about as long as the listing's on average; a longer slice grows.
    const double bytesPerName = rows ? double(listing.names.bytesHeld()) / double(rows) : 0.0;
    for (std::size_t slice = 0; slice < slices; ++slice) {
        const std::size_t names = showUnselected ? bounds[slice + 1] - bounds[slice]
                                                 : firstCounter[slice + 1] - firstCounter[slice];
        NameList::Segment &segment = out.rows.segment(slice);
        segment.ends.reserve(names);
        segment.bytes.reserve(std::size_t(double(names) * (bytesPerName * 1.25 + 8)));
    }
    WorkerPool::run(pool, slices, [&](std::size_t slice) {
        NameList::Segment &segment = out.rows.segment(slice);
        ControlStringEngine engine;
        engine.load(controlString);
        // Only the tag and date elements read the file, so only then is the path worth making.
        const bool withPath = engine.readsFiles();
        std::string path;
        std::size_t k = firstCounter[slice];
        for (std::size_t row = bounds[slice]; row < bounds[slice + 1]; ++row) {
            const std::string_view name = listing.names[row];
            if (!isSelected(selected, row)) {
                if (showUnselected)
                    segment.push_back(name);
                continue;
            }
            if (rejected.load(std::memory_order_relaxed))
                return;
            if (withPath) {
                path.assign(listing.directoryOf(row));
                path += '/';
                path.append(name.data(), name.size());
            }
            const std::string_view newName =
                engine.applyView(name, path, perDirectory.empty() ? int(k) : perDirectory[row]);
            if (engine.failed()) {
                problems[slice] = engine.problem();
                rejected = true;
                return;
            }
            segment.push_back(newName);
            if (engine.usedFileDate())
                noted[slice].push_back(std::uint32_t(showUnselected ? row : k));
            if (withMarks) {
                // A refused name shows that mark alone (see markRows).
                out.marks[showUnselected ? row : k] =
                    !newName.empty() && newName[0] == '.' ? MarkHidden : 0;
                if (!chosen.everyRow)
                    chosen.sources[k] = std::uint32_t(row);
                chosen.hash[k] = DirectoryListing::hashOf(listing.readOf[row], newName);
                if (decision)
                    decision->look(slice, k, name, newName);
            }
            ++k;
        }
    });
    out.rows.seal();
    if (rejected) {
        out.rejected = true;
        for (ControlStringProblem &problem : problems) {
            if (problem.kind != ControlStringProblem::Kind::None) {
                out.problem = std::move(problem);
                break;
            }
        }
        out.rows.clear();
        out.marks.clear();
        return;
    }
    spreadNotes(out, noted, showUnselected ? rows : chosenCount);
    if (decision) {
        // Marked in the decision's last pass, and again where the chains change a row.
        const RowDecision *decided = &decisions[0];
        decision->finish(
            [&](std::size_t begin, std::size_t end) {
                for (std::size_t k = begin; k < end; ++k)
                    markRow(out, chosen, decided, showUnselected, k);
            },
            [&](std::size_t k) { markRow(out, chosen, decided, showUnselected, k); });
    }
}
