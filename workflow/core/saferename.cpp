#include "workflow/core/saferename.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace saferename {

namespace hooks {
std::function<int(const char *, const char *, unsigned)> renameat2;
std::function<int(const char *, const char *)> linkat;
std::function<void(const std::string &, const std::string &)> beforeRename;
} // namespace hooks

namespace {

int callRenameat2(const std::string &from, const std::string &to, unsigned flags)
{
    if (hooks::renameat2)
        return hooks::renameat2(from.c_str(), to.c_str(), flags);
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
}

int callLinkat(const std::string &from, const std::string &to)
{
    if (hooks::linkat)
        return hooks::linkat(from.c_str(), to.c_str());
    return ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0);
}

Outcome failure(int error, const std::string &path)
{
    return Outcome{error == 0 ? EIO : error, path};
}

// Which of the two paths a failed rename is about: the target when it is in the way,
// the source when that is gone, otherwise the source.
Outcome renameFailure(int error, const std::string &from, const std::string &to)
{
    if (error == EEXIST || error == ENOTEMPTY || error == EISDIR || error == ENAMETOOLONG)
        return failure(error, to);
    return failure(error, from);
}

// Reserves `to` with an empty file or directory of our own and renames onto it, so that
// the name is claimed atomically even where the file system lacks both RENAME_NOREPLACE
// and hard links. The placeholder is checked again just before the rename.
Outcome renameOntoPlaceholder(const std::string &from, const std::string &to, bool directory)
{
    struct stat own {};
    if (directory) {
        if (::mkdir(to.c_str(), 0700) != 0)
            return failure(errno, to);
        if (::lstat(to.c_str(), &own) != 0)
            return failure(errno, to);
    } else {
        const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return failure(errno, to);
        const int statResult = ::fstat(fd, &own);
        const int statError = errno;
        ::close(fd);
        if (statResult != 0) {
            ::unlink(to.c_str());
            return failure(statError, to);
        }
    }
    const auto removePlaceholder = [&] {
        struct stat now {};
        if (::lstat(to.c_str(), &now) == 0 && now.st_dev == own.st_dev && now.st_ino == own.st_ino)
            directory ? ::rmdir(to.c_str()) : ::unlink(to.c_str());
    };
    struct stat now {};
    if (::lstat(to.c_str(), &now) != 0 || now.st_dev != own.st_dev || now.st_ino != own.st_ino)
        return failure(EEXIST, to); // someone else's entry took the name: leave it alone
    if (callRenameat2(from, to, 0) != 0) {
        const int error = errno;
        removePlaceholder();
        return renameFailure(error, from, to);
    }
    return {};
}

} // namespace

bool exists(const std::string &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

Outcome renameNoReplace(const std::string &from, const std::string &to)
{
    if (hooks::beforeRename)
        hooks::beforeRename(from, to);
    if (callRenameat2(from, to, RENAME_NOREPLACE) == 0)
        return {};
    const int error = errno;
    // exFAT, other FUSE file systems and NFS refuse the flag (EINVAL); an old kernel lacks the
    // call (ENOSYS). Anything else is the real answer.
    if (error != EINVAL && error != ENOSYS)
        return renameFailure(error, from, to);

    struct stat source {};
    if (::lstat(from.c_str(), &source) != 0)
        return failure(errno, from);
    const bool directory = S_ISDIR(source.st_mode);
    if (!directory) {
        // A hard link cannot replace anything: an existing target makes it fail with EEXIST.
        // linkat without AT_SYMLINK_FOLLOW links a symbolic link itself, not its target.
        if (callLinkat(from, to) == 0) {
            if (::unlink(from.c_str()) == 0)
                return {};
            const int unlinkError = errno;
            ::unlink(to.c_str()); // the old name still holds the file
            return failure(unlinkError, from);
        }
        const int linkError = errno;
        // FAT-like file systems have no hard links (EPERM, or EOPNOTSUPP on some FUSE ones).
        if (linkError != EPERM && linkError != EOPNOTSUPP && linkError != ENOSYS)
            return renameFailure(linkError, from, to);
    }
    return renameOntoPlaceholder(from, to, directory);
}

Outcome renameReplace(const std::string &from, const std::string &to)
{
    if (hooks::beforeRename)
        hooks::beforeRename(from, to);
    if (callRenameat2(from, to, 0) == 0)
        return {};
    return renameFailure(errno, from, to);
}

std::string describe(const Outcome &outcome)
{
    return outcome.failedPath + ": " + std::strerror(outcome.error);
}

} // namespace saferename
