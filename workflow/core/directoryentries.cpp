#include "workflow/core/directoryentries.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

bool readDirectoryEntries(int dirFd, const std::function<void(const DirectoryEntry &)> &each,
                          const std::function<bool()> &stop)
{
    // A descriptor of its own, so that the caller's offset stays where it is.
    const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::vector<char> buffer(256 * 1024);
    bool ok = true;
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
        for (ssize_t at = 0; at < got;) {
            const auto *e = reinterpret_cast<const dirent64 *>(buffer.data() + at);
            at += e->d_reclen;
            const char *name = e->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            each(DirectoryEntry{std::string_view(name, std::strlen(name)), std::uint64_t(e->d_ino),
                                e->d_type});
        }
    }
    const int error = errno;
    ::close(fd);
    if (!ok)
        errno = error;
    return ok;
}
