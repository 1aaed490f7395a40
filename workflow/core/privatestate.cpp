/*
 * Opens a state directory and the files in it through descriptors, so that a check and the use
 * that follows concern the same object, not a path that can come to mean another one in between.
 * openDirectory makes and checks the parent, then reaches the directory from the parent's
 * descriptor; openFile and makePrivate take the descriptor it returns and share openRegular. A
 * descriptor that is not returned is closed on the way out.
 */
#include "workflow/core/privatestate.h"

#include "workflow/core/pathparts.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace privatestate {

namespace {

using pathparts::parentOf;
using pathparts::reason;

// The folders down to path, 0700 where missing.
bool makeAll(const std::string &path, std::string &error)
{
    // For "/home/u/.local" the parts are "/home", "/home/u" and, once find gives npos, the whole
    // path. The search starts at 1 to pass over the leading slash.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        // EEXIST counts as success, also when another process made the folder a moment ago. It
        // says nothing of what stands there, which is why openDirectory opens and checks the last
        // part afterwards.
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = reason(part, errno);
            return false;
        }
        if (slash == std::string::npos)
            return true;
    }
}

// What is wrong with a directory of ours, or empty.
std::string checkOwn(int fd, const std::string &path)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return reason(path, errno);
    if (!S_ISDIR(st.st_mode))
        return path + ": is not a directory";
    if (st.st_uid != ::getuid())
        return path + ": belongs to another user, not to this one";
    return {};
}

// O_NOFOLLOW looks at the last component alone, so openDirectory calls this once for the parent
// and once more for the name within it.
int openNoFollow(int at, const std::string &name, const std::string &path, std::string &error)
{
    const int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        return fd;
    // With O_DIRECTORY a link can fail with ENOTDIR just as a plain file does; looking at the
    // entry itself tells the two apart for the message.
    struct stat st {};
    if ((errno == ELOOP || errno == ENOTDIR) &&
        ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        error = path + ": is a symbolic link, not a directory of its own";
    else
        error = reason(path, errno);
    return -1;
}

// A regular file of this user's, made 0600; -1 with error empty when it is missing and not
// to be created.
int openRegular(int dir, const std::string &name, const std::string &path, int create,
                std::string &error)
{
    // An empty error with -1 is how makePrivate learns that the file is missing, so nothing of an
    // earlier call may remain in it.
    error.clear();
    const int fd = ::openat(dir, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | create, 0600);
    if (fd < 0) {
        if (errno == ENOENT && !create)
            return -1;
        error = errno == ELOOP ? path + ": is a symbolic link, not a file of its own"
                               : reason(path, errno);
        return -1;
    }
    struct stat st {};
    // The owner is checked before the mode is changed. 07177 is every bit but the owner's read and
    // write: 0644 leaves 0044 and is set to 0600, while 0600 leaves 0 and needs no call.
    if (::fstat(fd, &st) != 0)
        error = reason(path, errno);
    else if (!S_ISREG(st.st_mode))
        error = path + ": is not a regular file";
    else if (st.st_uid != ::getuid())
        error = path + ": belongs to another user, not to this one";
    else if ((st.st_mode & 07177) != 0 && ::fchmod(fd, 0600) != 0)
        error = reason(path, errno);
    if (!error.empty()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int openDirectory(const std::string &directory, std::string &error)
{
    const std::string parent = parentOf(directory);
    if (!makeAll(parent, error))
        return -1;
    const int up = openNoFollow(AT_FDCWD, parent, parent, error);
    if (up < 0)
        return -1;
    // Whoever owns the parent could rename or replace the directory in it, so it must be this
    // user's. Its mode stays as it is.
    error = checkOwn(up, parent);
    if (!error.empty()) {
        ::close(up);
        return -1;
    }
    // "/home/u/.local/state/quillet" gives "quillet". A trailing slash would give an empty name,
    // which mkdirat refuses.
    const std::string name = directory.substr(directory.rfind('/') + 1);
    if (::mkdirat(up, name.c_str(), 0700) != 0 && errno != EEXIST) {
        error = reason(directory, errno);
        ::close(up);
        return -1;
    }
    const int fd = openNoFollow(up, name, directory, error);
    ::close(up);
    if (fd < 0)
        return -1;
    error = checkOwn(fd, directory);
    struct stat st {};
    // mkdirat leaves the mode of an existing directory alone, so one at 0755 is closed to others
    // here.
    if (error.empty() && ::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0 &&
        ::fchmod(fd, 0700) != 0)
        error = reason(directory, errno);
    if (!error.empty()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int openFile(int dir, const std::string &name, const std::string &path, std::string &error)
{
    return openRegular(dir, name, path, O_CREAT, error);
}

bool makePrivate(int dir, const std::string &name, const std::string &path, std::string &error)
{
    const int fd = openRegular(dir, name, path, 0, error);
    if (fd >= 0)
        ::close(fd);
    // Without a descriptor, an empty error means there is no file to make private, which is
    // success too.
    return fd >= 0 || error.empty();
}

} // namespace privatestate
