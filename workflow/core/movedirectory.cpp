/*
 * Tells directories apart by identity rather than by path, and looks for one that has been moved.
 * The search starts at the nearest parent that still exists, goes through the folders below it
 * breadth first, then climbs and repeats. Each candidate is matched against the identity the
 * caller took earlier, so that identity must be recorded before the directory moves.
 */
#include "workflow/core/movedirectory.h"

#include "workflow/core/pathparts.h"

#include "workflow/core/planexecutor.h"
#include "workflow/core/saferename.h"

#include <cstdlib>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int levelsUp = 3;
constexpr int levelsDown = 3;
constexpr std::size_t maxFolders = 5000; // a bound on the search, not on what it may find

using pathparts::parentOf;

bool isDirectory(const std::string &path, struct stat &st)
{
    // lstat does not follow links, so a link to a directory fails here and the search cannot loop
    // through one. On success st also gives callers the device.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string absoluteDirectory(const std::string &path)
{
    char *resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string out(resolved);
    std::free(resolved);
    return out;
}

FileIdentity directoryIdentity(const std::string &path)
{
    saferename::Seen seen;
    if (!saferename::seenAt(AT_FDCWD, path, seen))
        return {};
    return identityOf(seen);
}

FileIdentity directoryIdentity(int fd)
{
    struct statx sx {};
    // Birth time is in nanoseconds, so 2 s and 5 ns give 2000000005; it is 0 where the file system
    // reports none. If statx fails, fstat supplies the identity.
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &sx) == 0)
        return FileIdentity{std::uint64_t(makedev(sx.stx_dev_major, sx.stx_dev_minor)), sx.stx_ino,
                            (sx.stx_mask & STATX_BTIME)
                                ? std::int64_t(sx.stx_btime.tv_sec) * 1000000000 +
                                      sx.stx_btime.tv_nsec
                                : 0};
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? identityOf(st) : FileIdentity{};
}

bool findMovedDirectory(const std::string &path, const FileIdentity &id, std::string &found)
{
    if (!id.known())
        return false;
    std::string top = parentOf(path);
    struct stat st {};
    for (int up = 0; up < levelsUp && top != "/" && !isDirectory(top, st); ++up)
        top = parentOf(top);
    // Counted across all the climbs together, not afresh for each top.
    std::size_t visited = 0;
    std::string searched; // the folder below top already searched
    for (int up = 0; up < levelsUp; ++up) {
        if (!isDirectory(top, st))
            break;
        const auto device = st.st_dev;
        std::deque<std::pair<std::string, int>> queue{{top, 0}};
        while (!queue.empty() && visited < maxFolders) {
            auto [folder, depth] = queue.front();
            queue.pop_front();
            ++visited;
            DIR *d = ::opendir(folder.c_str());
            if (!d)
                continue;
            while (const dirent *e = ::readdir(d)) {
                const std::string name = e->d_name;
                // Some file systems leave the type unknown; isDirectory settles those entries
                // below.
                if (name == "." || name == ".." || (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN))
                    continue;
                const std::string child = (folder == "/" ? "" : folder) + '/' + name;
                struct stat cs {};
                if (child == searched || !isDirectory(child, cs) || cs.st_dev != device)
                    continue;
                // The stat data already at hand is compared first, so the second lookup runs only
                // for a likely match.
                if (identityOf(cs) == id && directoryIdentity(child) == id) {
                    ::closedir(d);
                    found = child;
                    return true;
                }
                // Folders at depths 0, 1 and 2 are read, so a match may lie up to three levels
                // below top.
                if (depth + 1 < levelsDown)
                    queue.emplace_back(child, depth + 1);
            }
            ::closedir(d);
        }
        if (top == "/")
            break;
        searched = top;
        top = parentOf(top);
    }
    return false;
}
