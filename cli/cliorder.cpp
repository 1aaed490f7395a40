#include "cli/cliorder.h"

#include "workflow/core/workerpool.h"

void orderEntries(CliEntries &entries, SortOrder order)
{
    SortRows rows;
    rows.count = entries.size();
    rows.name = [&entries](std::size_t row) { return std::string_view(entries.names[row]); };
    rows.directoryOf = [&entries](std::size_t row) { return entries.directoryOf[row]; };
    for (const PlanDirectory &d : entries.directories)
        rows.directories.emplace_back(d.path);
    WorkerPool &pool = WorkerPool::shared();
    const std::vector<std::uint32_t> sorted =
        sortedRows(rows, order, readSortKeys(rows, order.key, pool), pool);

    std::vector<std::string> names(sorted.size());
    std::vector<std::uint32_t> directoryOf(sorted.size());
    std::vector<std::uint64_t> inodes(sorted.size());
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        names[k] = std::move(entries.names[sorted[k]]);
        directoryOf[k] = entries.directoryOf[sorted[k]];
        inodes[k] = entries.inodes[sorted[k]];
    }
    entries.names = std::move(names);
    entries.directoryOf = std::move(directoryOf);
    entries.inodes = std::move(inodes);
    entries.counters.clear();
}

void numberPerDirectory(CliEntries &entries)
{
    entries.counters = countersOf(
        entries.size(), [&entries](std::size_t row) { return entries.directoryOf[row]; },
        std::vector<char>(entries.size(), 1), Numbering::PerDirectory);
}
