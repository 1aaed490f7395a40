#include "workflow/core/directoryentries.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace directoryentries::hooks {
std::function<std::uint64_t(std::uint64_t)> reportedInode;
}

namespace {

const char *nameOf(const dirent64 *e)
{
    const char *name = e->d_name;
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')) ? nullptr
                                                                                      : name;
}

std::uint64_t reported(const dirent64 *e)
{
    using directoryentries::hooks::reportedInode;
    return reportedInode ? reportedInode(std::uint64_t(e->d_ino)) : std::uint64_t(e->d_ino);
}

// Whether the directory's inodes are stat's: one entry of the first batch is looked at, a
// file rather than a directory where there is one (a mount point's inode differs by right).
bool inodesTrusted(int fd, const char *buffer, ssize_t size)
{
    const dirent64 *sample = nullptr;
    for (ssize_t at = 0; at < size;) {
        const auto *e = reinterpret_cast<const dirent64 *>(buffer + at);
        at += e->d_reclen;
        if (!nameOf(e))
            continue;
        if (!sample || (sample->d_type == DT_DIR && e->d_type != DT_DIR))
            sample = e;
        if (sample->d_type != DT_DIR)
            break;
    }
    struct stat st {};
    return !sample || ::fstatat(fd, sample->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
           std::uint64_t(st.st_ino) == reported(sample);
}

} // namespace

bool readDirectoryEntries(int dirFd, const std::function<void(const DirectoryEntry &)> &each,
                          const std::function<bool()> &stop)
{
    // A descriptor of its own, so that the caller's offset stays where it is.
    const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::vector<char> buffer(256 * 1024);
    bool ok = true;
    bool first = true, trusted = true;
    for (;;) {
        if (stop && stop()) {
            ok = false;
            break;
        }
        const ssize_t got = ::getdents64(fd, buffer.data(), buffer.size());
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (first) {
            first = false;
            trusted = inodesTrusted(fd, buffer.data(), got);
        }
        for (ssize_t at = 0; at < got;) {
            const auto *e = reinterpret_cast<const dirent64 *>(buffer.data() + at);
            at += e->d_reclen;
            const char *name = nameOf(e);
            if (!name)
                continue;
            each(DirectoryEntry{std::string_view(name, std::strlen(name)),
                                trusted ? reported(e) : 0, e->d_type});
        }
    }
    const int error = errno;
    ::close(fd);
    if (!ok)
        errno = error;
    return ok;
}
