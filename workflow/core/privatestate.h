#pragma once

#include <string>

// The program's state (the journal of runs and the locks beside it) tells the paths and names
// of every run: it lives in a directory that only its user can read, reached without following
// a symbolic link, so that nobody can redirect it elsewhere.
//
//   std::string error;
//   const int fd = privatestate::openDirectory("/home/u/.local/state/quillet", error);
//   if (fd < 0) ...   // error names the directory and says what is wrong with it
namespace privatestate {

// Opens directory and its parent, making either (0700) when missing. Each must be a real
// directory, not a link, owned by this user; the directory itself is made 0700 when it is
// open to others. A descriptor, or -1 with a reason.
int openDirectory(const std::string &directory, std::string &error);

// Opens or creates name in dir for reading and writing as a regular file of this user's, never
// through a link, and makes it 0600. A descriptor, or -1 with a reason naming path.
int openFile(int dir, const std::string &name, const std::string &path, std::string &error);

// Makes an existing name in dir 0600 when it is a regular file of this user's; true when it is
// missing or now private.
bool makePrivate(int dir, const std::string &name, const std::string &path, std::string &error);

} // namespace privatestate
