#pragma once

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
//
//   DirectorySnapshot s;
//   s.read(fd);                         // or s.add(name, ino) for each name, then s.seal(fd)
//   if (const auto *e = s.find("b.txt")) ... e->row, s.identity(*e, fd, "b.txt")
class DirectorySnapshot {
public:
    struct Entry {
        std::size_t offset = 0; // into the arena
        std::uint32_t size = 0;
        std::uint64_t ino = 0; // 0 where the read gave none
        long row = -1;         // the row of the run listed under this name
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
    void seal(int fd, bool complete);

    Entry *find(std::string_view name);
    const Entry *find(std::string_view name) const;
    std::string_view nameOf(const Entry &e) const { return {arena.data() + e.offset, e.size}; }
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
    struct Index;
    void probeCase(int fd);

    std::string arena;
    std::vector<Entry> entries;
    std::unique_ptr<Index> names;
};
