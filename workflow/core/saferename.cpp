#include "workflow/core/saferename.h"

#include "workflow/core/syscallfaults.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace saferename {

namespace hooks {
std::function<int(int, const char *, int, const char *, unsigned)> renameat2;
std::function<int(int, const char *, int, const char *)> linkat;
std::function<int(int, const char *, struct stat *)> statat;
std::function<void(const std::string &, const std::string &)> beforeRename;
} // namespace hooks

namespace {

int callRenameat2(int fromDir, const std::string &from, int toDir, const std::string &to,
                  unsigned flags)
{
    if (hooks::renameat2)
        return hooks::renameat2(fromDir, from.c_str(), toDir, to.c_str(), flags);
    return sys::renameat2(fromDir, from.c_str(), toDir, to.c_str(), flags);
}

int callRenameat2(int dir, const std::string &from, const std::string &to, unsigned flags)
{
    return callRenameat2(dir, from, dir, to, flags);
}

int callLinkat(int fromDir, const std::string &from, int toDir, const std::string &to)
{
    if (hooks::linkat)
        return hooks::linkat(fromDir, from.c_str(), toDir, to.c_str());
    return sys::linkat(fromDir, from.c_str(), toDir, to.c_str(), 0);
}

Outcome failure(int error, const std::string &path)
{
    return Outcome{error == 0 ? EIO : error, path};
}

// Which of the two names a failed rename is about: the target when it is in the way,
// the source when that is gone, otherwise the source.
Outcome renameFailure(int error, const std::string &from, const std::string &to)
{
    if (error == EEXIST || error == ENOTEMPTY || error == EISDIR || error == ENAMETOOLONG)
        return failure(error, to);
    return failure(error, from);
}

bool sameEntry(const Seen &a, const Seen &b)
{
    // A birth time tells a newcomer under a freed inode number apart, where both have one.
    return a.dev == b.dev && a.ino == b.ino && (a.born == 0 || b.born == 0 || a.born == b.born);
}

Seen seenOf(const struct statx &sx)
{
    return Seen{std::uint64_t(makedev(sx.stx_dev_major, sx.stx_dev_minor)), sx.stx_ino,
                (sx.stx_mask & STATX_BTIME)
                    ? std::int64_t(sx.stx_btime.tv_sec) * 1000000000 + sx.stx_btime.tv_nsec
                    : 0,
                sx.stx_nlink, S_ISDIR(sx.stx_mode)};
}

Seen seenOf(const struct stat &st)
{
    return Seen{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), 0, std::uint64_t(st.st_nlink),
                S_ISDIR(st.st_mode)};
}

constexpr unsigned seenMask = STATX_TYPE | STATX_INO | STATX_NLINK | STATX_BTIME;

bool seenFd(int fd, Seen &seen)
{
    struct statx sx {};
    if (sys::fstatx(fd, seenMask, &sx) == 0) {
        seen = seenOf(sx);
        return true;
    }
    struct stat st {};
    if (errno != ENOSYS || sys::fstat(fd, &st) != 0)
        return false;
    seen = seenOf(st);
    return true;
}

// Reserves `to` with an empty file or directory of our own and renames onto it, so that
// the name is claimed atomically even where the file system lacks both RENAME_NOREPLACE
// and hard links. The placeholder is checked again just before the rename.
Outcome renameOntoPlaceholder(int fromDir, const std::string &from, int dir, const std::string &to,
                              bool directory)
{
    Seen own;
    if (directory) {
        if (sys::mkdirat(dir, to.c_str(), 0700) != 0)
            return failure(errno, to);
        if (!seenAt(dir, to, own))
            return failure(errno, to);
    } else {
        const int fd = sys::openat(dir, to.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return failure(errno, to);
        const bool seen = seenFd(fd, own);
        const int statError = errno;
        ::close(fd);
        if (!seen) {
            sys::unlinkat(dir, to.c_str(), 0);
            return failure(statError, to);
        }
    }
    const auto removePlaceholder = [&] {
        Seen now;
        if (seenAt(dir, to, now) && sameEntry(now, own))
            sys::unlinkat(dir, to.c_str(), directory ? AT_REMOVEDIR : 0);
    };
    Seen now;
    if (!seenAt(dir, to, now) || !sameEntry(now, own))
        return failure(EEXIST, to); // someone else's entry took the name: leave it alone
    if (callRenameat2(fromDir, from, dir, to, 0) != 0) {
        const int error = errno;
        removePlaceholder();
        return renameFailure(error, from, to);
    }
    return {};
}

} // namespace

bool statAt(int dir, const std::string &name, struct stat &st)
{
    if (hooks::statat)
        return hooks::statat(dir, name.c_str(), &st) == 0;
    return sys::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool seenAt(int dir, const std::string &name, Seen &seen)
{
    struct statx sx {};
    if (!hooks::statat) {
        if (sys::statx(dir, name.c_str(), AT_SYMLINK_NOFOLLOW, seenMask, &sx) == 0) {
            seen = seenOf(sx);
            return true;
        }
        if (errno != ENOSYS)
            return false;
    }
    struct stat st {};
    if (!statAt(dir, name, st))
        return false;
    seen = seenOf(st);
    return true;
}

bool exists(const std::string &path)
{
    struct stat st {};
    return statAt(AT_FDCWD, path, st);
}

Outcome renameNoReplace(int dir, const std::string &from, const std::string &to)
{
    return renameNoReplace(dir, from, dir, to);
}

Outcome renameNoReplace(int fromDir, const std::string &from, int toDir, const std::string &to)
{
    if (hooks::beforeRename)
        hooks::beforeRename(from, to);
    if (callRenameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0) {
        Outcome done;
        done.atomicNoReplace = true;
        return done;
    }
    const int error = errno;
    // exFAT, other FUSE file systems and NFS refuse the flag (EINVAL); an old kernel lacks the
    // call (ENOSYS). Anything else is the real answer.
    if (error != EINVAL && error != ENOSYS)
        return renameFailure(error, from, to);

    struct stat source {};
    if (!statAt(fromDir, from, source))
        return failure(errno, from);
    const bool directory = S_ISDIR(source.st_mode);
    if (!directory) {
        // A hard link cannot replace anything: an existing target makes it fail with EEXIST.
        // linkat without AT_SYMLINK_FOLLOW links a symbolic link itself, not its target.
        if (callLinkat(fromDir, from, toDir, to) == 0) {
            if (sys::unlinkat(fromDir, from.c_str(), 0) == 0)
                return {};
            const int unlinkError = errno;
            sys::unlinkat(toDir, to.c_str(), 0); // the old name still holds the file
            return failure(unlinkError, from);
        }
        const int linkError = errno;
        // FAT-like file systems have no hard links (EPERM, or EOPNOTSUPP on some FUSE ones).
        if (linkError != EPERM && linkError != EOPNOTSUPP && linkError != ENOSYS)
            return renameFailure(linkError, from, to);
    }
    return renameOntoPlaceholder(fromDir, from, toDir, to, directory);
}

Outcome renameReplace(int dir, const std::string &from, const std::string &to)
{
    if (hooks::beforeRename)
        hooks::beforeRename(from, to);
    if (callRenameat2(dir, from, to, 0) == 0)
        return {};
    return renameFailure(errno, from, to);
}

Outcome exchange(int dir, const std::string &a, const std::string &b)
{
    if (hooks::beforeRename)
        hooks::beforeRename(a, b);
    if (callRenameat2(dir, a, b, RENAME_EXCHANGE) == 0)
        return {};
    return failure(errno, a);
}

std::string describe(const Outcome &outcome)
{
    return outcome.failedPath + ": " + std::strerror(outcome.error);
}

} // namespace saferename
