#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

// A test seam for the system calls whose failure changes what a run does: a test installs a
// list of faults, and each call that matches one fails with its errno, or reports success
// without doing anything, once or from the Nth matching call on. Thread-safe, so that the
// run's check thread stays on; without a list installed a call costs one atomic load.
//
//   SyscallFaults faults({{Syscall::Renameat2, EACCES, "b"}});  // renames onto or from b fail
//   ... run ...
//   EXPECT_EQ(faults.hits(0), 1u);
enum class Syscall {
    Renameat2,
    Linkat,
    Unlinkat,
    Statat, // lstat of a name, and statx of one
    Openat, // open of a file or directory, with or without a directory descriptor
    Mkdirat,
    Fstat,
    Write,
    Fsync,
    Close,
};

struct SyscallFault {
    SyscallFault(Syscall call, int error = 0, std::string name = {})
        : call(call), error(error), name(std::move(name))
    {
    }

    Syscall call;
    int error = 0;      // errno the call fails with; 0 with pretend: it "succeeds" and does nothing
    std::string name;   // only calls about this name (either name of a rename); empty: any
    unsigned from = 1;  // the first matching call that fails, counting from 1
    unsigned times = 1; // how many matching calls fail from there on; 0: every one
    bool pretend = false;
    // Runs at every matching call before it is decided, on the calling thread.
    std::function<void()> before;
    // Renames only: only calls whose flags include these (RENAME_EXCHANGE, RENAME_NOREPLACE).
    unsigned flags = 0;
    // statx only (Statat or Fstat): the call is made and its answer changed, for the matching calls
    // counted as above; as if another file with the same inode number stood there.
    std::function<void(struct statx &)> alter;
};

// Whether the nth matching call (counting from 1) is one that fails.
inline bool faultDue(unsigned n, unsigned from, unsigned times)
{
    return n >= from && (times == 0 || n < from + times);
}

class SyscallFaults {
public:
    explicit SyscallFaults(std::vector<SyscallFault> faults);
    ~SyscallFaults();
    SyscallFaults(const SyscallFaults &) = delete;
    SyscallFaults &operator=(const SyscallFaults &) = delete;

    // How many calls fault i failed (or pretended).
    unsigned hits(std::size_t i) const;

    enum class Verdict { Call, Fail, Pretend };
    // For the wrappers: what to do with this call; on Fail, errno is set.
    static Verdict check(Syscall call, const char *name, const char *other = nullptr,
                         unsigned flags = 0);
    static void alter(Syscall call, const char *name, struct statx &st);
    // Whether a list is installed: a long plan then has its check thread on any machine.
    static bool active();

    struct Installed;

private:
    std::unique_ptr<Installed> installed;
};

// The wrapped calls, used by the code the seam reaches.
namespace sys {
int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned flags);
int linkat(int fromDir, const char *from, int toDir, const char *to, int flags);
int unlinkat(int dir, const char *name, int flags);
int fstatat(int dir, const char *name, struct stat *st, int flags);
int statx(int dir, const char *name, int flags, unsigned mask, struct statx *st);
int openat(int dir, const char *name, int flags, unsigned mode = 0);
int mkdirat(int dir, const char *name, unsigned mode);
int fstat(int fd, struct stat *st);
// statx of an open descriptor; counted as Fstat, and altered as one.
int fstatx(int fd, unsigned mask, struct statx *st);
long write(int fd, const void *data, unsigned long size);
int fsync(int fd);
int close(int fd);
} // namespace sys
