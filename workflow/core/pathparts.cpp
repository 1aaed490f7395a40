/*
 * Splits paths at their last slash and words system errors, working on the text alone without
 * looking at the disk.
 */
#include "workflow/core/pathparts.h"

#include <cstring>

namespace pathparts {

std::string reason(const std::string &path, int error)
{
    return path + ": " + std::strerror(error);
}

std::string parentOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string &path)
{
    // A path ending in a slash gives an empty name.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace pathparts
