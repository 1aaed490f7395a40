#pragma once

#include <functional>
#include <string>

// Renames on disk that never replace an entry by accident and never copy.
//
//   renameNoReplace("d/a", "d/b")  fails with EEXIST when anything is at d/b, even if it
//                                  appeared a moment ago
//   renameReplace("d/a", "d/b")    moves a onto b atomically; only for an overwrite answer
//
// Paths are the file system's bytes.
namespace saferename {

struct Outcome {
    int error = 0;          // errno of the step that failed; 0 on success
    std::string failedPath; // the path that step was about
    explicit operator bool() const { return error == 0; }
};

// Whether anything (a dangling link, an unreadable file) is at path.
bool exists(const std::string &path);

Outcome renameNoReplace(const std::string &from, const std::string &to);
Outcome renameReplace(const std::string &from, const std::string &to);

// The reason of a failed outcome, as "path: strerror".
std::string describe(const Outcome &outcome);

// Test seams; empty in the program.
namespace hooks {
// Stands in for renameat2(2); tests make it refuse flags with EINVAL.
extern std::function<int(const char *from, const char *to, unsigned flags)> renameat2;
// Stands in for linkat(2); tests make it refuse hard links with EPERM.
extern std::function<int(const char *from, const char *to)> linkat;
// Runs right before any rename is tried, after the existence test.
extern std::function<void(const std::string &from, const std::string &to)> beforeRename;
} // namespace hooks

} // namespace saferename
