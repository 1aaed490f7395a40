#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class WorkerPool;
struct DirectoryListing;

// The orders the entries can be listed in, and so the order the counter follows.
//
//   Name              the listing's own: each name lower-cased, then its bytes; a recursive
//                     read's subdirectory stands where its name stands
//   Natural           the same, with every run of ASCII digits compared by its value
//                     ("f2" < "f10"); names that are equal so ("f07", "f7") in name order
//   ModificationTime  the file's modification time (of the target for a symbolic link)
//   DateTaken         the photo's date taken, or its file date when it has none
//   Size              the size in bytes
//
// Reverse turns the key around; entries with equal keys stay in name order. Across directories,
// time, date and size compare entries wherever they are.
enum class SortKey : std::uint8_t { Name, Natural, ModificationTime, DateTaken, Size };

struct SortOrder {
    SortKey key = SortKey::Name;
    bool reverse = false;
    bool operator==(const SortOrder &o) const { return key == o.key && reverse == o.reverse; }
    bool operator!=(const SortOrder &o) const { return !(*this == o); }
};

// The words the command line and the settings use: name natural mtime taken size.
const char *sortKeyWord(SortKey key);
bool sortKeyFromWord(std::string_view word, SortKey &key);

// The rows to order: row i is name(i) in the directory directories[directoryOf(i)].
struct SortRows {
    std::size_t count = 0;
    std::function<std::string_view(std::size_t)> name;
    std::function<std::uint32_t(std::size_t)> directoryOf;
    std::vector<std::string_view> directories;
};

// What ModificationTime, DateTaken and Size compare, one per row, read from the disk over the
// pool (dates through the engine's date-taken reader and its cache). Empty for Name and
// Natural. An entry that cannot be read gets the lowest key.
std::vector<std::uint64_t> readSortKeys(const SortRows &rows, SortKey key, WorkerPool &pool);

// The rows in order: sorted[k] is the row that stands k-th. keys are readSortKeys' for the
// keys that need them. Ties are settled in name order, then by row number, so the order is total.
std::vector<std::uint32_t> sortedRows(const SortRows &rows, SortOrder order,
                                      const std::vector<std::uint64_t> &keys, WorkerPool &pool);

// Puts the listing's rows in order (reading what the order needs). Returns the order applied:
// the new row k is the old row sorted[k].
std::vector<std::uint32_t> sortListing(DirectoryListing &listing, SortOrder order,
                                       WorkerPool &pool);

// The key Natural compares first: the name key with each digit run written as a marker, its
// length without leading zeros and those digits, so that plain byte order compares values.
void appendNaturalKey(std::string &key, std::string_view name);
