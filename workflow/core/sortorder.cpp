/*
 * Sorts file rows by name or by a number read from each file, and gives the result as a
 * permutation: element k is the row that belongs at place k. Name orders compare text keys byte by
 * byte; the others first fetch a 64-bit number per row with readSortKeys, which sortedRows then
 * takes. Rows with equal numbers are put in name order by the same TextOrder class. sortListing
 * runs the whole sequence on a directory listing and rearranges its columns to match.
 */
#include "workflow/core/sortorder.h"

#include "engine/phototaken.h"
#include "workflow/core/directorylisting.h"
#include "workflow/core/parallelsort.h"
#include "workflow/core/workerpool.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <iterator>
#include <unordered_map>

namespace {

// A word's index is the value of its SortKey: sortKeyWord indexes with the key and sortKeyFromWord
// casts the index back, so the sequence must follow the enum.
constexpr const char *words[] = {"name", "natural", "mtime", "taken", "size"};

// Signed values in unsigned order.
std::uint64_t biased(std::int64_t v)
{
    // Flipping the top bit moves negatives below the rest: -1 becomes 0x7FFFFFFFFFFFFFFF and 0
    // becomes 0x8000000000000000.
    return std::uint64_t(v) ^ (std::uint64_t(1) << 63);
}

// A file that gives no answer gets 0. That is below the biased value of 1970 and of dates long
// before it, so such files come first, or last in reverse; among sizes they tie with empty files.
std::uint64_t keyOfFile(const std::string &path, SortKey key)
{
    if (key == SortKey::DateTaken) {
        std::tm when{};
        if (phototaken::read(path, when) == phototaken::Source::none)
            return 0;
        // A camera's wall-clock time and a file date in local time compare as they read.
        return biased(std::int64_t(timegm(&when)));
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    if (key == SortKey::Size)
        return std::uint64_t(st.st_size);
    return biased(std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
}

void appendLength(std::string &out, std::size_t n)
{
    // One byte for every length a file name can have; longer runs are still ordered.
    if (n < 0xFF) {
        out += char(n);
        return;
    }
    // 0xFF marks the long form and stands above every one-byte length. The eight bytes after it go
    // from high to low, so 300 ends in 01 2C and stays below 301.
    out += char(0xFF);
    for (int shift = 56; shift >= 0; shift -= 8)
        out += char((std::uint64_t(n) >> shift) & 0xFF);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Packs the first eight bytes with the first one highest, so comparing two prefixes agrees with
// comparing the bytes: "ab" gives 0x6162000000000000. Short keys are padded with zeros and long
// ones cut, so equal prefixes do not prove equal keys.
std::uint64_t prefixOf(std::string_view key)
{
    std::uint64_t prefix = 0;
    const std::size_t n = std::min<std::size_t>(8, key.size());
    for (std::size_t k = 0; k < n; ++k)
        prefix |= std::uint64_t(static_cast<unsigned char>(key[k])) << (56 - 8 * k);
    return prefix;
}

// Reduces a comparison result to -1, 0 or 1, which can be negated without overflow; INT_MIN could
// not.
int sign(int c)
{
    return (c > 0) - (c < 0);
}

// Name and Natural: each row's key in one buffer, its first bytes in the entry.
class TextOrder {
public:
    TextOrder(const SortRows &rows, bool natural) : rows_(rows), natural_(natural) {}

    struct Entry {
        std::uint64_t prefix;
        // An offset, not a pointer: keys_ may move while later rows are appended to it.
        std::size_t begin;
        std::uint32_t length;
        std::uint32_t row;
        std::uint32_t directory;
    };

    // Must run once, before the first compare: it fills keys_, components_ and paths_, which
    // compare only reads, so one object can serve comparisons made in parallel. A second call
    // would append every directory's components to paths_ again.
    std::vector<Entry> entries()
    {
        std::vector<Entry> out(rows_.count);
        for (std::size_t row = 0; row < rows_.count; ++row) {
            const std::size_t begin = keys_.size();
            appendKey(keys_, rows_.name(row));
            out[row] = Entry{0, begin, std::uint32_t(keys_.size() - begin), std::uint32_t(row),
                             rows_.directoryOf(row)};
        }
        for (Entry &e : out)
            e.prefix = prefixOf(key(e));
        splitDirectories();
        return out;
    }

    // Negative, zero or positive as a stands before, with or after b; zero only for the
    // same name in the same directory. reverse turns the keys around, not their ties.
    int compare(const Entry &a, const Entry &b, bool reverse) const
    {
        if (a.directory == b.directory) {
            if (a.prefix != b.prefix)
                return (a.prefix < b.prefix) != reverse ? -1 : 1;
            return compareNames(key(a), rows_.name(a.row), key(b), rows_.name(b.row), reverse);
        }
        // Path by path component: a subdirectory stands where its name stands.
        const std::vector<std::uint32_t> &pa = paths_[a.directory], &pb = paths_[b.directory];
        // Equal components share one index, so the common start is skipped by comparing integers.
        // For row f in x/b against row c in x, i stops at 1 and component b is compared with name
        // c.
        std::size_t i = 0;
        while (i < pa.size() && i < pb.size() && pa[i] == pb[i])
            ++i;
        const auto side = [&](const std::vector<std::uint32_t> &path, const Entry &e,
                              std::string_view &k, std::string_view &name) {
            if (i < path.size()) {
                k = components_[path[i]].key;
                name = components_[path[i]].name;
            } else {
                k = key(e);
                name = rows_.name(e.row);
            }
        };
        std::string_view ka, na, kb, nb;
        side(pa, a, ka, na);
        side(pb, b, kb, nb);
        if (const int c = compareNames(ka, na, kb, nb, reverse))
            return c;
        // Equal names at unequal depths mean that one row names a directory the other lies under,
        // as b in x against f in x/b. The shorter path stands first, in reverse too.
        return pa.size() < pb.size() ? -1 : pa.size() > pb.size() ? 1 : 0;
    }

private:
    struct Component {
        std::string name, key;
    };

    void appendKey(std::string &out, std::string_view name) const
    {
        if (natural_)
            appendNaturalKey(out, name);
        else
            appendSortKey(out, name);
    }
    std::string_view key(const Entry &e) const
    {
        return std::string_view(keys_.data() + e.begin, e.length);
    }

    // The key, then (for natural keys) the name order, then the bytes.
    int compareNames(std::string_view ka, std::string_view na, std::string_view kb,
                     std::string_view nb, bool reverse) const
    {
        if (const int c = ka.compare(kb))
            return reverse ? -sign(c) : sign(c);
        // img07 and img7 have the same natural key; the plain key then puts img07 first because
        // '0' is below '7'. Neither this step nor the last one heeds reverse.
        if (natural_) {
            // Rare: only names equal but for leading zeros or case get here.
            std::string la, lb;
            appendSortKey(la, na);
            appendSortKey(lb, nb);
            if (const int c = la.compare(lb))
                return sign(c);
        }
        return sign(na.compare(nb));
    }

    void splitDirectories()
    {
        std::unordered_map<std::string_view, std::uint32_t> known;
        paths_.resize(rows_.directories.size());
        for (std::size_t d = 0; d < rows_.directories.size(); ++d) {
            const std::string_view path = rows_.directories[d];
            std::size_t from = 0;
            // With <= an empty last part still counts: "/a/b" gives "", "a" and "b", and an empty
            // path gives one empty component.
            while (from <= path.size()) {
                std::size_t slash = path.find('/', from);
                if (slash == std::string_view::npos)
                    slash = path.size();
                const std::string_view part = path.substr(from, slash - from);
                auto found = known.find(part);
                if (found == known.end()) {
                    Component c{std::string(part), {}};
                    appendKey(c.key, part);
                    components_.push_back(std::move(c));
                    found = known.emplace(part, std::uint32_t(components_.size() - 1)).first;
                }
                paths_[d].push_back(found->second);
                from = slash + 1;
            }
        }
    }

    const SortRows &rows_;
    const bool natural_;
    std::string keys_;
    std::vector<Component> components_;
    // Per directory its path's components, as indices into components_.
    std::vector<std::vector<std::uint32_t>> paths_;
};

std::vector<std::uint32_t> sortedByText(const SortRows &rows, SortOrder order, WorkerPool &pool)
{
    TextOrder text(rows, order.key == SortKey::Natural);
    std::vector<TextOrder::Entry> entries = text.entries();
    const bool reverse = order.reverse;
    parallelSort(
        entries,
        [&text, reverse](const TextOrder::Entry &a, const TextOrder::Entry &b) {
            const int c = text.compare(a, b, reverse);
            // The row number leaves no two entries equivalent, so the result does not depend on
            // the sort being stable.
            return c != 0 ? c < 0 : a.row < b.row;
        },
        pool);
    std::vector<std::uint32_t> out(entries.size());
    for (std::size_t k = 0; k < entries.size(); ++k)
        out[k] = entries[k].row;
    return out;
}

// Rows with equal keys in name order, wherever the rows stood before.
void nameOrderTies(const SortRows &rows, const std::vector<std::uint64_t> &keyOf,
                   std::vector<std::uint32_t> &order)
{
    std::vector<std::uint32_t> tied; // the rows of every run of equal keys, run after run
    std::vector<std::size_t> runs;   // where each run begins in order
    // With keys 5, 7, 5, 5 the order comes in as 0, 2, 3, 1: one run begins at 0, and tied becomes
    // 0, 2, 3.
    for (std::size_t k = 0; k < order.size();) {
        std::size_t end = k + 1;
        while (end < order.size() && keyOf[order[end]] == keyOf[order[k]])
            ++end;
        if (end - k > 1) {
            runs.push_back(k);
            tied.insert(tied.end(), order.begin() + std::ptrdiff_t(k),
                        order.begin() + std::ptrdiff_t(end));
        }
        k = end;
    }
    if (tied.empty())
        return;
    SortRows sub;
    sub.count = tied.size();
    sub.name = [&](std::size_t i) { return rows.name(tied[i]); };
    sub.directoryOf = [&](std::size_t i) { return rows.directoryOf(tied[i]); };
    sub.directories = rows.directories;
    // One object serves all runs, so the directories are split only once. The rows in its entries
    // are positions in tied, not rows of the caller.
    TextOrder text(sub, false);
    std::vector<TextOrder::Entry> entries = text.entries();
    std::size_t from = 0;
    for (const std::size_t begin : runs) {
        std::size_t end = begin + 1;
        while (end < order.size() && keyOf[order[end]] == keyOf[order[begin]])
            ++end;
        const auto first = entries.begin() + std::ptrdiff_t(from);
        const auto last = first + std::ptrdiff_t(end - begin);
        std::sort(first, last, [&text](const TextOrder::Entry &a, const TextOrder::Entry &b) {
            const int c = text.compare(a, b, false);
            return c != 0 ? c < 0 : a.row < b.row;
        });
        for (std::size_t i = begin; i < end; ++i)
            order[i] = tied[entries[from + (i - begin)].row];
        from += end - begin;
    }
}

std::vector<std::uint32_t> sortedByNumber(const SortRows &rows,
                                          const std::vector<std::uint64_t> &keys, bool reverse,
                                          WorkerPool &pool)
{
    struct Entry {
        std::uint64_t key;
        std::uint32_t row;
    };
    std::vector<Entry> entries(keys.size());
    // The complement turns the order around but not the ties: of 3 and 9, ~9 is the smaller, so 9
    // comes first, while equal keys still go by ascending row.
    for (std::size_t row = 0; row < keys.size(); ++row)
        entries[row] = Entry{reverse ? ~keys[row] : keys[row], std::uint32_t(row)};
    parallelSort(
        entries,
        [](const Entry &a, const Entry &b) {
            return a.key != b.key ? a.key < b.key : a.row < b.row;
        },
        pool);
    std::vector<std::uint32_t> out(entries.size());
    for (std::size_t k = 0; k < entries.size(); ++k)
        out[k] = entries[k].row;
    // Takes the keys as they were read, since only their equality matters here; ties end up in
    // ascending name order even when reverse is set.
    nameOrderTies(rows, keys, out);
    return out;
}

bool readsKeys(SortKey key)
{
    return key == SortKey::ModificationTime || key == SortKey::DateTaken || key == SortKey::Size;
}

} // namespace

const char *sortKeyWord(SortKey key)
{
    return words[std::size_t(key)];
}

// The match is exact, case included; key keeps its value when no word fits.
bool sortKeyFromWord(std::string_view word, SortKey &key)
{
    for (std::size_t k = 0; k < std::size(words); ++k)
        if (word == words[k]) {
            key = SortKey(k);
            return true;
        }
    return false;
}

// Appends to key, which lets TextOrder gather all rows in one buffer. A run of digits becomes '0',
// the count of its digits without leading zeros, then those digits, so the number with fewer
// digits is smaller: "img7" gives "img", '0', 1, "7" and "img12" gives "img", '0', 2, "12". A run
// of zeros has count 0 and no digits.
void appendNaturalKey(std::string &key, std::string_view name)
{
    std::string lower;
    appendSortKey(lower, name);
    // Lower-casing keeps ASCII digits as they are, and no other character has their bytes.
    std::size_t i = 0;
    while (i < lower.size()) {
        if (!isDigit(lower[i])) {
            key += lower[i++];
            continue;
        }
        std::size_t end = i;
        while (end < lower.size() && isDigit(lower[end]))
            ++end;
        std::size_t first = i;
        while (first < end && lower[first] == '0')
            ++first;
        // The marker is a digit, so a number stands against other characters as a digit does.
        key += '0';
        appendLength(key, end - first);
        key.append(lower, first, end - first);
        i = end;
    }
}

// Gives an empty list for the text orders, which need no file access. Otherwise the rows are cut
// into jobs of 1024: 2500 rows make 3 jobs, the last covering 2048 to 2499. Each job writes only
// its own rows' slots in a vector already at full size, so the writes need no lock.
std::vector<std::uint64_t> readSortKeys(const SortRows &rows, SortKey key, WorkerPool &pool)
{
    if (!readsKeys(key))
        return {};
    std::vector<std::uint64_t> keys(rows.count, 0);
    constexpr std::size_t chunk = 1024;
    const std::size_t jobs = (rows.count + chunk - 1) / chunk;
    pool.run(jobs, [&](std::size_t job) {
        std::string path;
        const std::size_t end = std::min(rows.count, (job + 1) * chunk);
        for (std::size_t row = job * chunk; row < end; ++row) {
            const std::string_view name = rows.name(row);
            path.assign(rows.directories[rows.directoryOf(row)]);
            path += '/';
            path.append(name.data(), name.size());
            keys[row] = keyOfFile(path, key);
        }
    });
    return keys;
}

std::vector<std::uint32_t> sortedRows(const SortRows &rows, SortOrder order,
                                      const std::vector<std::uint64_t> &keys, WorkerPool &pool)
{
    if (readsKeys(order.key))
        return sortedByNumber(rows, keys, order.reverse, pool);
    return sortedByText(rows, order, pool);
}

// Returns the old row for each new place, so a caller can rearrange its own per-row data the same
// way.
std::vector<std::uint32_t> sortListing(DirectoryListing &listing, SortOrder order, WorkerPool &pool)
{
    SortRows rows;
    rows.count = listing.size();
    const NameList &names = listing.names;
    rows.name = [&names](std::size_t row) { return names[row]; };
    rows.directoryOf = [&listing](std::size_t row) { return listing.readOf[row]; };
    // Added in the sequence of reads, so a value from readOf is also the index into directories.
    for (const DirectoryListing::Read &r : listing.reads)
        rows.directories.emplace_back(r.path);
    const std::vector<std::uint32_t> sorted =
        sortedRows(rows, order, readSortKeys(rows, order.key, pool), pool);

    // The new columns are built apart because each step reads an arbitrary old row; they replace
    // the old ones only after the loop.
    NameList sortedNames;
    sortedNames.reserve(sorted.size(), names.bytesHeld());
    UniformColumn<std::uint32_t> readOf;
    readOf.reserve(sorted.size());
    NarrowColumn inodes;
    inodes.reserve(sorted.size());
    // The inverse of sorted: 2, 0, 1 there gives 1, 2, 0 here.
    std::vector<std::uint32_t> newRow(sorted.size());
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        const std::uint32_t old = sorted[k];
        sortedNames.push_back(names[old]);
        readOf.push_back(listing.readOf[old]);
        inodes.push_back(listing.inodes[old]);
        newRow[old] = std::uint32_t(k);
    }
    listing.names = std::move(sortedNames);
    listing.readOf = std::move(readOf);
    listing.inodes = std::move(inodes);
    for (int &row : listing.directoryRows)
        row = int(newRow[std::size_t(row)]);
    std::sort(listing.directoryRows.begin(), listing.directoryRows.end());
    listing.buildIndex();
    return sorted;
}
