#pragma once

#include "workflow/core/namelist.h"
#include "workflow/core/narrowcolumn.h"
#include "workflow/core/uniformcolumn.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What reading a directory found; names and paths are the file system's bytes.
//
// A listing keeps directories and files (symbolic links to them included) and leaves out "."
// and "..", hidden names (a leading ".") and everything else: FIFOs, sockets, devices, broken
// links. Each directory's names are sorted ignoring case, ties in byte order. A recursive read
// lists only files, depth first: a subdirectory's files stand where the subdirectory stands in
// its parent, and symbolic links to directories are neither listed nor entered.
//
//   D = { c.txt, B.txt, a.txt, sub/x }       flat:      a.txt  B.txt  c.txt  sub
//                                             recursive: a.txt  B.txt  c.txt  x (in "D/sub")
//
// Every name a directory held when it was read is kept, listed or not, so that the preview
// can tell which new names are taken without asking the file system again.
struct DirectoryListing {
    struct Read {
        std::string path; // as given for the top, parent + "/" + name below it
        bool readable = false;
        bool stopped = false; // the read was stopped before this directory was read to its end
        // The directory's identity when it was read.
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t readAt = 0; // readTime() when the read began
    };
    // Every directory the read tried, in order; the first is the one asked for.
    std::vector<Read> reads;
    // The entries in row order, and for each the read it came from and its inode (d_ino; 0
    // where the file system's are not stat's).
    NameList names;
    UniformColumn<std::uint32_t> readOf;
    NarrowColumn inodes;
    // Rows that are directories; only a flat read lists them.
    std::vector<int> directoryRows;
    // Names the reads found that are no rows: hidden names, special files, and the
    // subdirectories of a recursive read.
    NameList unlisted;
    std::vector<std::uint32_t> unlistedReadOf;

    std::size_t size() const { return names.size(); }
    bool readable() const { return !reads.empty() && reads.front().readable; }
    bool stopped() const;
    const std::string &directoryOf(std::size_t row) const { return reads[readOf[row]].path; }
    const Read &readOfRow(std::size_t row) const { return reads[readOf[row]]; }

    // What holds name in the directory of read: a row (below size()), size() + k for the k-th
    // unlisted name, or npos when the directory held no such name.
    static constexpr std::size_t npos = std::size_t(-1);
    std::size_t find(std::size_t read, std::string_view name) const
    {
        return find(read, name, hashOf(read, name));
    }
    // The same with hash = hashOf(read, name), for callers that hashed the name already.
    std::size_t find(std::size_t read, std::string_view name, std::uint64_t hash) const;
    // Whether what find() calls id (a row, or size() + k for the k-th unlisted name) is name in
    // the directory of read.
    bool holds(std::size_t id, std::size_t read, std::string_view name) const
    {
        if (id < names.size())
            return readOf[id] == read && names[id] == name;
        return unlistedReadOf[id - names.size()] == read && unlisted[id - names.size()] == name;
    }
    static std::uint64_t hashOf(std::size_t read, std::string_view name);
    // Asks the cache for the slot a find() with this hash starts at; a walk over many names
    // then waits for memory once per batch, not once per name.
    void prefetch(std::uint64_t hash) const
    {
        if (!index_.empty())
            __builtin_prefetch(&index_[slotOf(hash)]);
    }

    // Appends the rows and reads of other after this listing's own.
    void append(const DirectoryListing &other);
    // Builds the table that find() uses; listDirectory and append do it.
    void buildIndex();

private:
    std::size_t slotOf(std::uint64_t hash) const
    {
        // The low half picks the slot, the high half is kept as the fingerprint.
        return std::size_t((hash & 0xFFFFFFFFull) * index_.size() >> 32);
    }
    // Open addressing, four bytes a slot: the id + 1 in the bits idMask_ covers (0 is an
    // empty slot), and in the bits above it the top of the hash's high half, which settles
    // most misses without touching the names.
    std::vector<std::uint32_t> index_;
    std::uint32_t idMask_ = 0;
};

// Lets another thread follow a read and stop it. A stopped read keeps the directories it read
// to their end, as a complete read of fewer directories would; it enters no further ones.
struct ReadControl {
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> entries{0}; // directory entries read so far
    // Called on the reading thread before each directory is opened; tests stop a read there.
    std::function<void(const std::string &path)> entering;
};

// Without its index, find() finds nothing: for a reader that only walks the rows.
enum class ListingIndex : std::uint8_t { Built, None };
DirectoryListing listDirectory(const std::string &path, bool recursive,
                               ReadControl *control = nullptr,
                               ListingIndex index = ListingIndex::Built);

// The order of names in a listing: lower-cased as Qt compares them, then byte order.
bool nameLess(const std::string &a, const std::string &b);
// Appends the key that order compares first: the name lower-cased character by character, as
// Qt lower-cases; bytes that are no character stay as they are.
void appendSortKey(std::string &key, std::string_view name);
