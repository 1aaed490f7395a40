#include "workflow/core/directoryentries.h"

#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace directoryentries::hooks {
std::function<std::uint64_t(std::uint64_t)> reportedInode;
std::function<ssize_t(int, char *, std::size_t)> getdents;
} // namespace directoryentries::hooks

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

ssize_t getdents(int fd, char *buffer, std::size_t size)
{
    using directoryentries::hooks::getdents;
    for (;;) {
        const ssize_t got = getdents ? getdents(fd, buffer, size) : ::getdents64(fd, buffer, size);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

// The directory's system calls, in order. Once the first buffer comes back well filled, the
// rest are made on a thread of their own a few buffers ahead, so that the kernel's read of a
// large directory and the caller's work on its entries overlap.
class Reads {
public:
    explicit Reads(int fd) : fd(fd) {}
    ~Reads() { finish(); }
    Reads(const Reads &) = delete;
    Reads &operator=(const Reads &) = delete;

    // The next buffer, valid until the next call: its size, 0 at the end, -1 with errno set.
    ssize_t next(const char *&data)
    {
        if (!started) {
            started = true;
            const ssize_t got = getdents(fd, first.data(), first.size());
            if (got > ssize_t(first.size() / 2))
                startAhead();
            data = first.data();
            return got;
        }
        if (!reader.joinable()) {
            const ssize_t got = getdents(fd, first.data(), first.size());
            data = first.data();
            return got;
        }
        std::unique_lock<std::mutex> lock(mutex);
        if (holding) {
            slots[taken++ % depth].full = false;
            holding = false;
            changed.notify_all();
        }
        Slot &slot = slots[taken % depth];
        changed.wait(lock, [&] { return slot.full || ended; });
        if (!slot.full) {
            errno = error;
            return error ? -1 : 0;
        }
        holding = true;
        data = slot.bytes.data();
        return slot.got;
    }
    void finish()
    {
        if (!reader.joinable())
            return;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        changed.notify_all();
        reader.join();
    }

private:
    static constexpr std::size_t bufferSize = 256 * 1024;
    static constexpr std::size_t depth = 3;
    struct Slot {
        std::vector<char> bytes;
        ssize_t got = 0;
        bool full = false;
    };

    void startAhead()
    {
        for (Slot &slot : slots)
            slot.bytes.resize(bufferSize);
        try {
            reader = std::thread([this] { readAhead(); });
        } catch (const std::system_error &) {
            // No thread to be had: the reads stay on the caller's.
        }
    }
    void readAhead()
    {
        for (std::size_t i = 0;; ++i) {
            Slot &slot = slots[i % depth];
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return !slot.full || quit; });
                if (quit)
                    return;
            }
            const ssize_t got = getdents(fd, slot.bytes.data(), slot.bytes.size());
            const int failure = got < 0 ? errno : 0;
            const std::lock_guard<std::mutex> lock(mutex);
            if (got <= 0) {
                ended = true;
                error = failure;
            } else {
                slot.got = got;
                slot.full = true;
            }
            changed.notify_all();
            if (got <= 0)
                return;
        }
    }

    const int fd;
    std::vector<char> first = std::vector<char>(bufferSize);
    bool started = false;
    std::array<Slot, depth> slots;
    std::size_t taken = 0; // slots handed out so far
    bool holding = false;  // the caller has slots[taken % depth]
    bool ended = false;
    bool quit = false;
    int error = 0;
    std::mutex mutex;
    std::condition_variable changed;
    std::thread reader;
};

} // namespace

bool readDirectoryEntries(int dirFd, const std::function<void(const DirectoryEntry &)> &each,
                          const std::function<bool()> &stop)
{
    // A descriptor of its own, so that the caller's offset stays where it is.
    const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    Reads reads(fd);
    bool ok = true;
    bool first = true, trusted = true;
    int error = 0;
    for (;;) {
        if (stop && stop()) {
            ok = false;
            break;
        }
        const char *buffer = nullptr;
        const ssize_t got = reads.next(buffer);
        if (got == 0)
            break;
        if (got < 0) {
            error = errno;
            ok = false;
            break;
        }
        if (first) {
            first = false;
            trusted = inodesTrusted(fd, buffer, got);
        }
        for (ssize_t at = 0; at < got;) {
            const auto *e = reinterpret_cast<const dirent64 *>(buffer + at);
            at += e->d_reclen;
            const char *name = nameOf(e);
            if (!name)
                continue;
            each(DirectoryEntry{std::string_view(name, std::strlen(name)),
                                trusted ? reported(e) : 0, e->d_type});
        }
    }
    reads.finish();
    ::close(fd);
    if (!ok)
        errno = error;
    return ok;
}
