#include "engine/regularfile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFile::RegularFile(const std::string &path)
{
    // A path with a zero byte names no file; open would take a shorter one.
    if (path.find('\0') != std::string::npos)
        return;
    struct stat lookedUp;
    if (::stat(path.c_str(), &lookedUp) == 0)
        openJudged(path, lookedUp);
    else
        openAndCheck(path);
}

RegularFile::RegularFile(const std::string &path, const struct stat &lookedUp)
{
    if (path.find('\0') == std::string::npos)
        openJudged(path, lookedUp);
}

void RegularFile::openJudged(const std::string &path, const struct stat &lookedUp)
{
    // Judged before the open as well: opening a device can act on it (a tape rewinds when
    // closed, a watchdog starts counting).
    if (!S_ISREG(lookedUp.st_mode)) {
        state = Status::notRegular;
        return;
    }
    openAndCheck(path);
}

void RegularFile::openAndCheck(const std::string &path)
{
    // The name may have changed since: non-blocking, so that a FIFO put in its place cannot
    // hold the open, and fstat judges what was really opened.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A socket, or a device without a driver.
        if (errno == ENXIO)
            state = Status::notRegular;
        return;
    }
    const bool statted = ::fstat(fd, &info) == 0;
    if (!statted || !S_ISREG(info.st_mode)) {
        state = statted ? Status::notRegular : Status::cannotOpen;
        ::close(fd);
        fd = -1;
        return;
    }
    bytes = info.st_size;
    state = Status::opened;
}

RegularFile::~RegularFile()
{
    if (fd >= 0)
        ::close(fd);
}

std::size_t RegularFile::readAt(std::int64_t offset, std::size_t length, char *out) const
{
    std::size_t done = 0;
    while (done < length && fd >= 0) {
        const ssize_t n = ::pread(fd, out + done, length - done, off_t(offset) + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    return done;
}

int RegularFile::refusal(std::string_view path) const
{
    switch (state) {
    case Status::cannotOpen:
        sayCannotOpen(path);
        return -1;
    case Status::notRegular:
        return -2;
    case Status::opened:
        break;
    }
    return 0;
}

void RegularFile::sayCannotOpen(std::string_view path)
{
    std::fputs("I can't open a .mp3 file: ", stderr);
    std::fwrite(path.data(), 1, path.size(), stderr);
    std::fputc('\n', stderr);
}
