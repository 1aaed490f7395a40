/*
 * Puts a decision in front of each wrapped system call: make it, fail it with an errno, or report
 * success without making it. A wrapper passes its call and names through decide to check, which
 * walks the installed list in order and stops at the first fault that is due. Faults that alter an
 * answer are left out there and applied by alter, after a statx that succeeded. The list is
 * reached through one process-wide pointer, and its counters are atomic because calls may come
 * from several threads.
 */
#include "workflow/core/syscallfaults.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

struct SyscallFaults::Installed {
    std::vector<SyscallFault> faults;
    // One counter per fault, by index: seen numbers the matching calls, hit counts those that took
    // effect.
    std::unique_ptr<std::atomic<unsigned>[]> seen;
    std::unique_ptr<std::atomic<unsigned>[]> hit;
};

namespace {

std::atomic<SyscallFaults::Installed *> current{nullptr};

// A fault's name matches a whole path or its last component.
bool matches(const std::string &wanted, const char *name)
{
    if (wanted.empty())
        return true;
    // Calls on a descriptor pass no name, so a fault that gives one cannot match them.
    if (!name)
        return false;
    if (wanted == name)
        return true;
    // For "/t/files/b" this compares "b"; a fault named "files/b" would not match.
    const char *slash = std::strrchr(name, '/');
    return slash && wanted == slash + 1;
}

} // namespace

SyscallFaults::SyscallFaults(std::vector<SyscallFault> faults) : installed(new Installed)
{
    const std::size_t n = faults.size();
    installed->faults = std::move(faults);
    installed->seen.reset(new std::atomic<unsigned>[n]());
    installed->hit.reset(new std::atomic<unsigned>[n]());
    // Comes after the list and counters are complete; the release pairs with the acquire loads in
    // check and alter.
    current.store(installed.get(), std::memory_order_release);
}

SyscallFaults::~SyscallFaults()
{
    current.store(nullptr, std::memory_order_release);
}

bool SyscallFaults::active()
{
    return current.load(std::memory_order_acquire) != nullptr;
}

unsigned SyscallFaults::hits(std::size_t i) const
{
    return installed->hit[i].load();
}

SyscallFaults::Verdict SyscallFaults::check(Syscall call, const char *name, const char *other,
                                            unsigned flags)
{
    Installed *in = current.load(std::memory_order_acquire);
    if (!in)
        return Verdict::Call;
    for (std::size_t i = 0; i < in->faults.size(); ++i) {
        const SyscallFault &f = in->faults[i];
        // Every flag the fault asks for must be present; 0 asks for none. A fault wanting
        // RENAME_NOREPLACE passes over a plain rename.
        if (f.alter || f.call != call || (f.flags & flags) != f.flags ||
            !(matches(f.name, name) || (other && matches(f.name, other))))
            continue;
        if (f.before)
            f.before();
        // Its counters stay untouched, so hits gives 0 however often the action ran, and later
        // faults may still decide the call.
        if (f.error == 0 && !f.pretend)
            continue; // only the action
        // With from 2 and times 3, matches 2, 3 and 4 fail and the fifth goes on to the next
        // fault.
        if (!faultDue(in->seen[i].fetch_add(1) + 1, f.from, f.times))
            continue;
        in->hit[i].fetch_add(1);
        if (f.pretend)
            return Verdict::Pretend;
        // Set after before has run, so that nothing the action does can overwrite it.
        errno = f.error;
        return Verdict::Fail;
    }
    return Verdict::Call;
}

void SyscallFaults::alter(Syscall call, const char *name, struct statx &st)
{
    Installed *in = current.load(std::memory_order_acquire);
    // Unlike check, this does not stop at the first due fault: several may change the same answer,
    // in list order.
    for (std::size_t i = 0; in && i < in->faults.size(); ++i) {
        const SyscallFault &f = in->faults[i];
        if (!f.alter || f.call != call || !matches(f.name, name))
            continue;
        if (!faultDue(in->seen[i].fetch_add(1) + 1, f.from, f.times))
            continue;
        in->hit[i].fetch_add(1);
        f.alter(st);
    }
}

namespace sys {

namespace {
using V = SyscallFaults::Verdict;

// -1 with errno for a failure, 0 for a pretended success, 1 to make the call.
int decide(Syscall call, const char *name, const char *other = nullptr, unsigned flags = 0)
{
    switch (SyscallFaults::check(call, name, other, flags)) {
    case V::Fail:
        return -1;
    case V::Pretend:
        return 0;
    case V::Call:
        break;
    }
    return 1;
}
} // namespace

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned flags)
{
    const int d = decide(Syscall::Renameat2, from, to, flags);
    // A decided result goes straight back; for -1, check has already set errno.
    return d <= 0 ? d : ::renameat2(fromDir, from, toDir, to, flags);
}

int linkat(int fromDir, const char *from, int toDir, const char *to, int flags)
{
    const int d = decide(Syscall::Linkat, from, to);
    return d <= 0 ? d : ::linkat(fromDir, from, toDir, to, flags);
}

int unlinkat(int dir, const char *name, int flags)
{
    const int d = decide(Syscall::Unlinkat, name);
    return d <= 0 ? d : ::unlinkat(dir, name, flags);
}

int fstatat(int dir, const char *name, struct stat *st, int flags)
{
    const int d = decide(Syscall::Statat, name);
    // On a pretended success st keeps whatever the caller had in it.
    return d <= 0 ? d : ::fstatat(dir, name, st, flags);
}

int statx(int dir, const char *name, int flags, unsigned mask, struct statx *st)
{
    const int d = decide(Syscall::Statat, name);
    if (d <= 0)
        return d;
    const int r = ::statx(dir, name, flags, mask, st);
    // Only a real answer is altered; a failed or pretended call does not advance the counters of
    // altering faults.
    if (r == 0)
        SyscallFaults::alter(Syscall::Statat, name, *st);
    return r;
}

int openat(int dir, const char *name, int flags, unsigned mode)
{
    const int d = decide(Syscall::Openat, name);
    if (d == 0) {
        errno = EIO; // a descriptor cannot be pretended
        return -1;
    }
    return d < 0 ? d : ::openat(dir, name, flags, mode_t(mode));
}

int mkdirat(int dir, const char *name, unsigned mode)
{
    const int d = decide(Syscall::Mkdirat, name);
    return d <= 0 ? d : ::mkdirat(dir, name, mode_t(mode));
}

int fstat(int fd, struct stat *st)
{
    const int d = decide(Syscall::Fstat, nullptr);
    return d <= 0 ? d : ::fstat(fd, st);
}

int fstatx(int fd, unsigned mask, struct statx *st)
{
    const int d = decide(Syscall::Fstat, nullptr);
    if (d <= 0)
        return d;
    // The empty name with AT_EMPTY_PATH makes statx describe fd itself.
    const int r = ::statx(fd, "", AT_EMPTY_PATH, mask, st);
    if (r == 0)
        SyscallFaults::alter(Syscall::Fstat, nullptr, *st);
    return r;
}

long write(int fd, const void *data, unsigned long size)
{
    const int d = decide(Syscall::Write, nullptr);
    // Claims the full size: a 0 would read as no progress to a caller that loops until all is
    // written.
    if (d == 0)
        return long(size);
    return d < 0 ? d : long(::write(fd, data, size));
}

int fsync(int fd)
{
    const int d = decide(Syscall::Fsync, nullptr);
    return d <= 0 ? d : ::fsync(fd);
}

int close(int fd)
{
    const int d = decide(Syscall::Close, nullptr);
    if (d > 0)
        return ::close(fd);
    // The real close may change errno, so the value check set is kept across it and put back.
    const int error = errno;
    ::close(fd); // the descriptor goes either way, as after a real failed close
    errno = error;
    return d;
}

} // namespace sys
