#include "workflow/core/runlock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string lockPath(const std::string &folder, std::int64_t run)
{
    return folder + "/run-" + std::to_string(run) + ".lock";
}

// An open file description's lock: another descriptor conflicts even in this process.
struct flock wholeFile(short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

// The pid the holder wrote: decimal digits and perhaps a newline, read whole with its length
// checked. Anything else (empty, not yet written, garbage, longer than any pid) gives -1.
long pidIn(int fd)
{
    constexpr off_t longest = 20; // the digits of the largest long, and a newline
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size <= 0 || st.st_size > longest)
        return -1;
    std::string text(std::size_t(st.st_size), '\0');
    if (::pread(fd, text.data(), text.size(), 0) != ssize_t(text.size()))
        return -1;
    if (text.back() == '\n')
        text.pop_back();
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    errno = 0;
    const long pid = std::strtol(text.c_str(), nullptr, 10);
    return errno == 0 && pid > 0 ? pid : -1;
}

} // namespace

std::unique_ptr<RunLock> RunLock::take(const std::string &folder, std::int64_t run,
                                       std::string &error)
{
    const std::string path = lockPath(folder, run);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct flock lock = wholeFile(F_WRLCK);
    const std::string pid = std::to_string(::getpid());
    if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &lock) != 0 || ::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, pid.data(), pid.size(), 0) != ssize_t(pid.size())) {
        error = path + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<RunLock>(new RunLock(fd, path));
}

long RunLock::holder(const std::string &folder, std::int64_t run)
{
    const int fd = ::open(lockPath(folder, run).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct flock lock = wholeFile(F_RDLCK);
    long pid = 0;
    if (::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK)
        pid = pidIn(fd);
    ::close(fd);
    return pid;
}

RunLock::~RunLock()
{
    ::unlink(path.c_str());
    ::close(fd);
}
