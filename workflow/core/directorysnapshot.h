#pragma once

#include "workflow/core/namelist.h"
#include "workflow/core/renameplan.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What one directory held when it was read: every name with its inode, which of them are rows
// of the run, one index over the names and whether the file system finds a name under another
// spelling of it. Built from a read now (the run) or from names a listing has just read (the
// command line); deciding a row then costs no system call where the snapshot is complete.
// Names may stay in a list of the caller's (borrow), so that a million of them are not copied.
//
//   DirectorySnapshot s;
//   s.read(fd);                         // or s.add(name, ino) for each name, then s.seal(fd)
//   if (const auto *e = s.find("b.txt")) ... e->row, s.identity(*e, fd, "b.txt")
class DirectorySnapshot {
public:
    struct Entry {
        std::uint64_t ino = 0;  // 0 where the read gave none
        std::int32_t row = -1;  // the row of the run listed under this name
        std::uint32_t name = 0; // in the borrowed list, or with ownName set in its own
    };

    DirectorySnapshot();
    ~DirectorySnapshot();
    DirectorySnapshot(const DirectorySnapshot &) = delete; // the index refers to this one
    DirectorySnapshot &operator=(const DirectorySnapshot &) = delete;

    // Every name of the directory open at fd; false when it cannot be read to its end.
    bool read(int fd);
    // Names one at a time, then seal: with complete false, only these names are known and a
    // lookup of any other goes to the disk.
    void add(std::string_view name, std::uint64_t ino);
    // Names of a list that outlives the snapshot and stays as it is: addBorrowed(k) adds
    // names[k] without copying it.
    void borrow(const NameList &names) { borrowed = &names; }
    Entry &addBorrowed(std::size_t k, std::uint64_t ino);
    // Room for this many entries, of them ownCount with ownByteCount bytes of names of its own,
    // so that adding them copies nothing.
    void reserve(std::size_t entryCount, std::size_t ownCount, std::size_t ownByteCount);
    void seal(int fd, bool complete);

    Entry *find(std::string_view name);
    const Entry *find(std::string_view name) const;
    std::string_view nameOf(const Entry &e) const
    {
        if (!(e.name & ownName))
            return (*borrowed)[e.name];
        const std::size_t k = e.name & ~ownName, begin = k == 0 ? 0 : ownEnds[k - 1];
        return std::string_view(ownBytes).substr(begin, ownEnds[k] - begin);
    }
    // Who an entry is: its inode from the read or, where the read gave none, a stat of the name
    // now; unknown when that fails.
    FileIdentity identity(const Entry &e, int fd, std::string_view name) const;
    std::size_t size() const { return entries.size(); }
    // Forgets which rows the entries are, for a run of its own rows.
    void clearRows();
    Entry &entry(std::size_t i) { return entries[i]; }

    // Whether a name missing from the snapshot may still be on disk: the snapshot is not
    // complete, or the file system folds case.
    bool mayHoldOthers() const { return !complete || foldsCase; }
    bool complete = true;
    bool foldsCase = false;
    std::uint64_t dev = 0;

private:
    static constexpr std::uint32_t ownName = 0x80000000u;
    struct Index;
    void probeCase(int fd);

    // Names of its own back to back, each one's end in ownEnds.
    std::string ownBytes;
    std::vector<std::uint32_t> ownEnds;
    const NameList *borrowed = nullptr;
    std::vector<Entry> entries;
    std::unique_ptr<Index> names;
};
