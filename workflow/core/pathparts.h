#pragma once

#include <string>

// Pieces of a path as the system's bytes, and a system error on one.
namespace pathparts {

// "path: what the system says about error".
std::string reason(const std::string &path, int error);

// The folder holding path: "/" for an entry of the root, "." for a bare name.
std::string parentOf(const std::string &path);

// The last part of path.
std::string baseOf(const std::string &path);

} // namespace pathparts
