#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <sys/types.h>

// One entry as the directory itself reports it.
struct DirectoryEntry {
    std::string_view name;  // valid during the call only; a NUL follows it
    std::uint64_t ino = 0;  // d_ino
    unsigned char type = 0; // d_type (DT_UNKNOWN where the file system does not say)
};

// Calls each for every entry of the directory open at dirFd but "." and "..", from its start
// whatever the descriptor's offset, through getdents64 with a large buffer: a million entries
// take a few hundred system calls. False when the directory cannot be read to its end (a
// half-read directory would make names look free), or when stop, asked before each system
// call, says to stop.
//
//   readDirectoryEntries(fd, [&](const DirectoryEntry &e) { names.insert(e.name); });
//
// Where the inodes the directory reports are not what stat says (exfat-fuse gives 4294967295
// for every entry), every entry comes with inode 0, unknown, so that callers take stat's.
bool readDirectoryEntries(int dirFd, const std::function<void(const DirectoryEntry &)> &each,
                          const std::function<bool()> &stop = {});

namespace directoryentries::hooks {
// Stands in for the inode the directory reports for an entry; tests make it exfat-like.
extern std::function<std::uint64_t(std::uint64_t ino)> reportedInode;
// Stands in for getdents64; called from a reading thread of its own for a large directory.
extern std::function<ssize_t(int fd, char *buffer, std::size_t size)> getdents;
} // namespace directoryentries::hooks
