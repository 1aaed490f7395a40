/*
 * Sorts gathered entries through the shared worker pool and fills in per-directory counters;
 * numbering has to follow sorting, because sorting empties the counters.
 */
#include "cli/cliorder.h"

#include "workflow/core/workerpool.h"

void orderEntries(CliEntries &entries, SortOrder order)
{
    SortRows rows;
    rows.count = entries.size();
    rows.name = [&entries](std::size_t row) { return entries.names[row]; };
    rows.directoryOf = [&entries](std::size_t row) { return entries.directoryOf[row]; };
    for (const PlanDirectory &d : entries.directories)
        rows.directories.emplace_back(d.path);
    WorkerPool &pool = WorkerPool::shared();
    const std::vector<std::uint32_t> sorted =
        sortedRows(rows, order, readSortKeys(rows, order.key, pool), pool);

    entries.keepRows(sorted);
    // keepRows leaves the counters alone, and these would still follow the old order; once empty,
    // each entry counts by its new row.
    entries.counters.clear();
}

void numberPerDirectory(CliEntries &entries)
{
    entries.counters = countersOf(
        entries.size(), [&entries](std::size_t row) { return entries.directoryOf[row]; },
        std::vector<char>(entries.size(), 1), Numbering::PerDirectory);
}
