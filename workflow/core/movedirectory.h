#pragma once

#include "workflow/core/renameplan.h"

#include <string>

// A run's directory found again by its identity after it was moved: the folders near where it
// was (under its parent and the parents above, a few levels deep, on the same file system) are
// searched. Paths are bytes.
//
//   std::string now;
//   if (findMovedDirectory("/home/u/photos/2019", id, now)) ...   // now: "/home/u/old/2019"
bool findMovedDirectory(const std::string &path, const FileIdentity &id, std::string &found);

// Who the directory at path is now, birth time included where the file system keeps one: an
// inode number alone is soon given to a new directory once the old one is gone. Unknown (no
// inode) when nothing is there.
FileIdentity directoryIdentity(const std::string &path);
// The same for an open descriptor.
FileIdentity directoryIdentity(int fd);

// The absolute form of path without "." and ".." parts and links, as far as it exists; path
// itself when it cannot be resolved.
std::string absoluteDirectory(const std::string &path);
