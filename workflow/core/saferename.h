#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

// Renames on disk that never replace an entry by accident and never copy. Names are the file
// system's bytes, relative to a directory descriptor (AT_FDCWD takes them as paths).
//
//   renameNoReplace(dir, "a", "b")  fails with EEXIST when anything is at b, even if it
//                                   appeared a moment ago
//   renameReplace(dir, "a", "b")    moves a onto b atomically; only for an overwrite answer
//   exchange(dir, "a", "b")         swaps the two entries atomically (EINVAL where the file
//                                   system cannot)
namespace saferename {

struct Outcome {
    int error = 0;          // errno of the step that failed; 0 on success
    std::string failedPath; // the name or path that step was about
    // The kernel's RENAME_NOREPLACE did it: it fails on any entry at the target, another link
    // of the same file included, so success means the old name is gone.
    bool atomicNoReplace = false;
    explicit operator bool() const { return error == 0; }
};

// lstat relative to dir; false with errno set when nothing is there.
bool statAt(int dir, const std::string &name, struct stat &st);

// Who is at name (not following a link): device, inode and, where the file system keeps one,
// birth time; links is its link count. False with errno set when nothing is there.
struct Seen {
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    std::int64_t born = 0;
    std::uint64_t links = 0;
    bool directory = false;
};
bool seenAt(int dir, const std::string &name, Seen &seen);

// Whether anything (a dangling link, an unreadable file) is at path.
bool exists(const std::string &path);

Outcome renameNoReplace(int dir, const std::string &from, const std::string &to);
// The same from one directory to another on the same file system.
Outcome renameNoReplace(int fromDir, const std::string &from, int toDir, const std::string &to);
Outcome renameReplace(int dir, const std::string &from, const std::string &to);
Outcome exchange(int dir, const std::string &a, const std::string &b);

inline Outcome renameNoReplace(const std::string &from, const std::string &to)
{
    return renameNoReplace(AT_FDCWD, from, to);
}
inline Outcome renameReplace(const std::string &from, const std::string &to)
{
    return renameReplace(AT_FDCWD, from, to);
}

// The reason of a failed outcome, as "path: strerror".
std::string describe(const Outcome &outcome);

// Test seams; empty in the program.
namespace hooks {
// Stands in for renameat2(2); tests make it refuse flags with EINVAL.
extern std::function<int(int fromDir, const char *from, int toDir, const char *to, unsigned flags)>
    renameat2;
// Stands in for linkat(2); tests make it refuse hard links with EPERM.
extern std::function<int(int fromDir, const char *from, int toDir, const char *to)> linkat;
// Stands in for fstatat(2) without following links; tests fold case with it.
extern std::function<int(int dir, const char *name, struct stat *st)> statat;
// Runs right before any rename is tried, after the existence test.
extern std::function<void(const std::string &from, const std::string &to)> beforeRename;
} // namespace hooks

} // namespace saferename
