#include "workflow/core/runlock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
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
    if (::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK) {
        char text[32] = {};
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        pid = n > 0 ? std::strtol(text, nullptr, 10) : 0;
        if (pid <= 0)
            pid = -1; // held, by a process that has not said which yet
    }
    ::close(fd);
    return pid;
}

RunLock::~RunLock()
{
    ::unlink(path.c_str());
    ::close(fd);
}
