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

// The absolute form of path without "." and ".." parts and links, as far as it exists; path
// itself when it cannot be resolved.
std::string absoluteDirectory(const std::string &path);
