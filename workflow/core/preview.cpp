#include "workflow/core/preview.h"

#include "engine/controlstringengine.h"
#include "workflow/core/renamename.h"
#include "workflow/core/rownote.h"
#include "workflow/core/workerpool.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

namespace {

// Below this many rows a slice is not worth a thread's start.
constexpr std::size_t sliceRows = 2048;
// How far ahead the table walks ask for their slots.
constexpr std::size_t prefetchAhead = 16;

bool isSelected(const std::vector<char> &selected, std::size_t row)
{
    return row < selected.size() && selected[row];
}

void runJobs(WorkerPool *pool, std::size_t n, const std::function<void(std::size_t)> &job)
{
    if (pool)
        pool->run(n, job);
    else
        for (std::size_t i = 0; i < n; ++i)
            job(i);
}

// What the marks need of each selected row, by its ordinal among the selected rows.
// Left unfilled when made: the slices write every element, in parallel, so that a million
// rows cost no pass of zeroes on one thread. In pages of their own, which go back to the
// system with the keystroke.
struct Chosen {
    std::size_t count = 0;
    // Every row shows: a row's place in the preview is its own.
    bool unselectedShown = false;
    // Every listing row is chosen: the k-th is row k, and sources stays empty.
    bool everyRow = false;
    NameList::Pages<std::uint32_t> sources;
    // Its listing row, and its row in the preview.
    std::size_t source(std::size_t k) const { return everyRow ? k : sources[k]; }
    std::size_t target(std::size_t k) const { return unselectedShown ? source(k) : k; }
    NameList::Pages<std::uint64_t> hash;       // of directory and new name
    NameList::Pages<std::uint8_t> unchanged;   // the new name is its own name
    NameList::Pages<std::uint8_t> renamedAway; // per listing row: the run gives it another name
};

// The names that can still block a new name once the run has moved its entries away: the
// hidden and special ones, and the rows that keep theirs. When a run moves most entries, their
// own table stays in cache where the whole listing's would not.
class KeptNames {
public:
    // False when too many entries keep their names for a table of their own to pay.
    bool build(const DirectoryListing &listing, const Chosen &chosen)
    {
        std::size_t kept = listing.unlisted.size();
        for (std::size_t row = 0; row < listing.size(); ++row)
            kept += !chosen.renamedAway[row];
        if (kept * 8 > listing.size() + listing.unlisted.size())
            return false;
        std::size_t size = 16;
        while (size < kept * 2)
            size *= 2;
        ids_.assign(size, 0);
        hashes_.assign(size, 0);
        const auto insert = [&](std::size_t id, std::uint64_t hash) {
            std::size_t at = std::size_t(hash) & (size - 1);
            while (ids_[at] != 0)
                at = (at + 1) & (size - 1);
            ids_[at] = std::uint32_t(id + 1);
            hashes_[at] = hash;
        };
        for (std::size_t row = 0; row < listing.size(); ++row)
            if (!chosen.renamedAway[row])
                insert(row, DirectoryListing::hashOf(listing.readOf[row], listing.names[row]));
        for (std::size_t k = 0; k < listing.unlisted.size(); ++k)
            insert(listing.size() + k,
                   DirectoryListing::hashOf(listing.unlistedReadOf[k], listing.unlisted[k]));
        return true;
    }
    // As DirectoryListing::find, among the kept names only.
    std::size_t find(const DirectoryListing &listing, std::size_t read, std::string_view name,
                     std::uint64_t hash) const
    {
        const std::size_t mask = ids_.size() - 1;
        for (std::size_t at = std::size_t(hash) & mask; ids_[at] != 0; at = (at + 1) & mask) {
            if (hashes_[at] != hash)
                continue;
            if (listing.holds(ids_[at] - 1, read, name))
                return ids_[at] - 1;
        }
        return DirectoryListing::npos;
    }

private:
    std::vector<std::uint32_t> ids_; // listing id + 1; 0 for an empty slot
    std::vector<std::uint64_t> hashes_;
};

void markRows(Preview &out, const DirectoryListing &listing, Chosen &chosen, std::size_t slices,
              WorkerPool *pool)
{
    const std::size_t count = chosen.count;
    // Two rows to one name: partitions by hash, each row in exactly one, in row order within it.
    // The rows are bucketed once, so that each part walks only its own.
    const std::size_t parts =
        std::max<std::size_t>(1, std::min<std::size_t>(pool ? pool->size() : 1, count / sliceRows));
    // Pages of their own, like Chosen: heap blocks this large would stay with the heap.
    NameList::Pages<std::uint32_t> order;
    order.resizeForOverwrite(count);
    const auto partOfRow = [&](std::size_t k) { return (chosen.hash[k] >> 40) % parts; };
    // Bucketed in slices on the pool: each slice counts its rows per part, then writes them
    // from its own offset in each part, so that a part still holds its rows in row order.
    std::vector<std::size_t> counts(slices * parts, 0);
    // Each slice counts on its own stack: neighbouring slices' counters share cache lines.
    runJobs(pool, slices, [&](std::size_t slice) {
        std::vector<std::size_t> mine(parts, 0);
        for (std::size_t k = count * slice / slices; k < count * (slice + 1) / slices; ++k) {
            ++mine[partOfRow(k)];
        }
        std::copy(mine.begin(), mine.end(), &counts[slice * parts]);
    });
    std::vector<std::size_t> start(parts + 1, 0);
    for (std::size_t p = 0; p < parts; ++p) {
        std::size_t at = start[p];
        for (std::size_t slice = 0; slice < slices; ++slice) {
            const std::size_t n = counts[slice * parts + p];
            counts[slice * parts + p] = at;
            at += n;
        }
        start[p + 1] = at;
    }
    runJobs(pool, slices, [&](std::size_t slice) {
        std::vector<std::size_t> next(&counts[slice * parts], &counts[slice * parts] + parts);
        for (std::size_t k = count * slice / slices; k < count * (slice + 1) / slices; ++k)
            order[next[partOfRow(k)]++] = std::uint32_t(k);
    });
    // The parts' tables in one block, taken before the threads start (see computePreview).
    std::vector<std::size_t> tableAt(parts + 1, 0);
    for (std::size_t p = 0; p < parts; ++p) {
        std::size_t tableSize = 16;
        while (tableSize < (start[p + 1] - start[p]) * 2)
            tableSize *= 2;
        tableAt[p + 1] = tableAt[p] + tableSize;
    }
    NameList::Pages<std::uint32_t> tables;
    tables.resizeForOverwrite(tableAt[parts]);
    runJobs(pool, parts, [&](std::size_t part) {
        const std::size_t tableSize = tableAt[part + 1] - tableAt[part];
        std::uint32_t *owner = &tables[tableAt[part]];
        std::fill(owner, owner + tableSize, UINT32_MAX);
        NameList::Walker nameOf(out.rows);
        for (std::size_t i = start[part]; i < start[part + 1]; ++i) {
            if (i + prefetchAhead < start[part + 1])
                __builtin_prefetch(
                    &owner[std::size_t(chosen.hash[order[i + prefetchAhead]]) & (tableSize - 1)]);
            const std::size_t k = order[i];
            if (out.marks[chosen.target(k)] & MarkRefused)
                continue;
            const std::size_t read = listing.readOf[chosen.source(k)];
            const std::string_view name = nameOf(chosen.target(k));
            std::size_t at = std::size_t(chosen.hash[k]) & (tableSize - 1);
            for (;; at = (at + 1) & (tableSize - 1)) {
                const std::uint32_t other = owner[at];
                if (other == UINT32_MAX) {
                    owner[at] = std::uint32_t(k);
                    break;
                }
                if (chosen.hash[other] != chosen.hash[k] ||
                    listing.readOf[chosen.source(other)] != read ||
                    out.rows[chosen.target(other)] != name)
                    continue;
                // The row that keeps its own name holds it; otherwise the first one gets it.
                if (chosen.unchanged[k]) {
                    out.marks[chosen.target(other)] |= MarkSameName;
                    owner[at] = std::uint32_t(k);
                } else {
                    out.marks[chosen.target(k)] |= MarkSameName;
                }
                break;
            }
        }
    });
    // A name held by an entry that keeps it. Rows of the run that are renamed away free theirs.
    KeptNames keptNames;
    const bool fewKept = keptNames.build(listing, chosen);
    // Rows that are to be renamed away but cannot move: each keeps its name, so the row that
    // waits for that name cannot move either.
    std::vector<std::vector<std::uint32_t>> stuck(slices);
    runJobs(pool, slices, [&](std::size_t slice) {
        const std::size_t begin = count * slice / slices, end = count * (slice + 1) / slices;
        NameList::Walker nameOf(out.rows);
        for (std::size_t k = begin; k < end; ++k) {
            if (!fewKept && k + prefetchAhead < end)
                listing.prefetch(chosen.hash[k + prefetchAhead]);
            std::uint8_t &mark = out.marks[chosen.target(k)];
            if (chosen.unchanged[k] || (mark & MarkRefused))
                continue;
            if (mark & MarkSameName)
                stuck[slice].push_back(std::uint32_t(k));
            const std::size_t read = listing.readOf[chosen.source(k)];
            const std::string_view name = nameOf(chosen.target(k));
            const std::size_t holder = fewKept ? keptNames.find(listing, read, name, chosen.hash[k])
                                               : listing.find(read, name, chosen.hash[k]);
            if (holder == DirectoryListing::npos)
                continue;
            if (holder < listing.size() && chosen.renamedAway[holder])
                continue;
            // A selected row that keeps the name is the same-name case, not an outsider.
            if (holder < listing.size() && (mark & MarkSameName))
                continue;
            mark |= MarkTaken;
            stuck[slice].push_back(std::uint32_t(k));
        }
    });

    // Along each chain from a row that stays: the row whose new name is its name (the one that
    // owns that name in the parts' tables) stays too.
    const auto waiterFor = [&](std::size_t k) -> std::size_t {
        const std::size_t row = chosen.source(k);
        const std::size_t read = listing.readOf[row];
        const std::string_view name = listing.names[row];
        const std::uint64_t hash = DirectoryListing::hashOf(read, name);
        const std::size_t part = (hash >> 40) % parts;
        const std::size_t tableSize = tableAt[part + 1] - tableAt[part];
        const std::uint32_t *owner = &tables[tableAt[part]];
        for (std::size_t at = std::size_t(hash) & (tableSize - 1); owner[at] != UINT32_MAX;
             at = (at + 1) & (tableSize - 1)) {
            const std::uint32_t other = owner[at];
            if (chosen.hash[other] == hash && listing.readOf[chosen.source(other)] == read &&
                out.rows[chosen.target(other)] == name)
                return other;
        }
        return SIZE_MAX;
    };
    std::vector<std::uint32_t> roots;
    for (const std::vector<std::uint32_t> &part : stuck)
        roots.insert(roots.end(), part.begin(), part.end());
    while (!roots.empty()) {
        const std::size_t k = roots.back();
        roots.pop_back();
        const std::size_t w = waiterFor(k);
        if (w == SIZE_MAX || w == k || chosen.unchanged[w])
            continue;
        std::uint8_t &mark = out.marks[chosen.target(w)];
        if (mark & (MarkRefused | MarkSameName | MarkTaken | MarkKept))
            continue;
        mark |= MarkKept;
        roots.push_back(std::uint32_t(w));
    }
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
        if (!chosen.everyRow)
            chosen.sources.resizeForOverwrite(chosenCount);
        chosen.unselectedShown = showUnselected;
        chosen.hash.resizeForOverwrite(chosenCount);
        chosen.unchanged.resizeForOverwrite(chosenCount);
        chosen.renamedAway.resizeForOverwrite(rows);
        out.marks.assign(showUnselected ? rows : chosenCount, 0);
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
    runJobs(pool, slices, [&](std::size_t slice) {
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
                if (withMarks)
                    chosen.renamedAway[row] = 0;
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
                const std::size_t target = showUnselected ? row : k;
                std::uint8_t mark = 0;
                if (checkNewName(newName) != NameProblem::None)
                    mark |= MarkRefused;
                else if (newName[0] == '.')
                    mark |= MarkHidden;
                const bool same = newName == name;
                if (!chosen.everyRow)
                    chosen.sources[k] = std::uint32_t(row);
                chosen.hash[k] = DirectoryListing::hashOf(listing.readOf[row], newName);
                chosen.unchanged[k] = same;
                chosen.renamedAway[row] = !same && !(mark & MarkRefused);
                out.marks[target] = mark;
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
    if (withMarks)
        markRows(out, listing, chosen, slices, pool);
}
