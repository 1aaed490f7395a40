#include "workflow/core/trash.h"

#include "workflow/core/pathparts.h"
#include "workflow/core/syscallfaults.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <iomanip>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace trash {

namespace {

using pathparts::baseOf;
using pathparts::parentOf;
using pathparts::reason;

std::string canonical(const std::string &path)
{
    char *resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return {};
    std::string out(resolved);
    std::free(resolved);
    return out;
}

// A directory of our own: made 0700 when missing, never a link.
bool ownDirectory(const std::string &path, std::string &error)
{
    if (sys::mkdirat(AT_FDCWD, path.c_str(), 0700) != 0 && errno != EEXIST) {
        error = reason(path, errno);
        return false;
    }
    struct stat st {};
    if (sys::fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        error = reason(path, errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = reason(path, ENOTDIR);
        return false;
    }
    if (st.st_uid != ::getuid()) {
        error = reason(path, EPERM);
        return false;
    }
    return true;
}

// files/ and info/ in root, on device dev.
bool usable(const std::string &root, std::uint64_t dev, std::string &error)
{
    if (!ownDirectory(root, error) || !ownDirectory(root + "/files", error) ||
        !ownDirectory(root + "/info", error))
        return false;
    struct stat st {};
    if (::stat((root + "/files").c_str(), &st) != 0 || std::uint64_t(st.st_dev) != dev) {
        error = reason(root + "/files", EXDEV);
        return false;
    }
    return true;
}

// The folders above path, 0700 where missing (the data home may not exist yet).
void makeParents(const std::string &path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
}

// The device of path, or of its nearest existing parent.
bool deviceOfNearest(std::string path, std::uint64_t &dev)
{
    for (;;) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) {
            dev = std::uint64_t(st.st_dev);
            return true;
        }
        if (errno != ENOENT || path == "/" || path.empty())
            return false;
        path = parentOf(path);
    }
}

std::string homeTrash()
{
    const char *data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::string(data) + "/Trash";
    const char *home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/share/Trash";
    return {};
}

// Cuts name to at most size bytes, never inside a UTF-8 sequence.
std::string cut(const std::string &name, std::size_t size)
{
    if (name.size() <= size)
        return name;
    std::size_t end = size;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}

bool writeAll(int fd, const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const long n = sys::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// Whether the info file at path was written for an entry called name: its Path line's last
// component. Anything longer than an info file of ours is not one.
bool writtenFor(const std::string &path, const std::string &name)
{
    const int fd = sys::openat(AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st {};
    constexpr off_t largest = 64 * 1024;
    std::string text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= largest) {
        text.resize(std::size_t(st.st_size));
        if (::pread(fd, text.data(), text.size(), 0) != ssize_t(text.size()))
            text.clear();
    }
    ::close(fd);
    const std::string head = "[Trash Info]\nPath=";
    if (text.compare(0, head.size(), head, 0, std::min(text.size(), head.size())) != 0)
        return false;
    const std::size_t end = text.find('\n', head.size());
    // Cut short by a kill while it was written: only ours are made under a recorded name.
    if (end == std::string::npos)
        return true;
    return baseOf(text.substr(head.size(), end - head.size())) == encodePath(name);
}

} // namespace

bool find(const std::string &dirPath, std::uint64_t dev, Place &out, std::string &error)
{
    const std::string directory = canonical(dirPath);
    if (directory.empty()) {
        error = reason(dirPath, errno);
        return false;
    }
    std::string home = homeTrash();
    // A home trash that is a link of the user's own stands for the folder it points at: it
    // takes the entries of that folder's file system.
    std::string homeLink;
    struct stat link {};
    if (!home.empty() && ::lstat(home.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
        link.st_uid == ::getuid()) {
        const std::string target = canonical(home);
        if (!target.empty()) {
            homeLink = home;
            home = target;
        }
    }
    std::uint64_t homeDev = 0;
    if (!home.empty() && deviceOfNearest(home, homeDev) && homeDev == dev) {
        out = Place{home, directory};
        makeParents(home);
        return usable(home, dev, error);
    }

    // The top directory: the highest directory on the same device.
    std::string topdir = directory;
    while (topdir != "/") {
        const std::string parent = parentOf(topdir);
        struct stat st {};
        if (::stat(parent.c_str(), &st) != 0) {
            error = reason(parent, errno);
            return false;
        }
        if (std::uint64_t(st.st_dev) != dev)
            break;
        topdir = parent;
    }
    const std::string relative = directory == topdir
                                     ? std::string()
                                     : directory.substr(topdir == "/" ? 1 : topdir.size() + 1);
    const std::string base = topdir == "/" ? std::string() : topdir;
    const std::string uid = std::to_string(::getuid());

    // An administrator's .Trash counts only as a real directory with the sticky bit.
    const std::string shared = base + "/.Trash";
    struct stat st {};
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        std::string ignored;
        if (usable(shared + '/' + uid, dev, ignored)) {
            out = Place{shared + '/' + uid, relative};
            return true;
        }
    }
    out = Place{base + "/.Trash-" + uid, relative};
    // The top of the root file system is the system's, not a place for a user's trash: one
    // that is there already is used, none is made.
    if (topdir == "/" && ::lstat(out.root.c_str(), &st) != 0) {
        error = "no trash takes files of " + directory + ": the home trash " +
                (homeLink.empty() ? home : homeLink + " (a link to " + home + ")") +
                " is on another file system, and none is made at the top of the root file system";
        return false;
    }
    return usable(out.root, dev, error);
}

std::string encodePath(const std::string &path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
            b == '/' || b == '-' || b == '_' || b == '.' || b == '~') {
            out += c;
        } else {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

std::string infoText(const std::string &path, std::int64_t time)
{
    const std::time_t t = std::time_t(time);
    std::tm local{};
    ::localtime_r(&t, &local);
    std::ostringstream text;
    text << "[Trash Info]\nPath=" << encodePath(path)
         << "\nDeletionDate=" << std::put_time(&local, "%Y-%m-%dT%H:%M:%S") << '\n';
    return text.str();
}

Reserved reserve(const Place &place, const std::string &name, Entry &entry, std::string &error,
                 const std::function<bool(const Entry &)> &record)
{
    const std::string original = place.directory.empty() ? name : place.directory + '/' + name;
    const std::string text = infoText(original, std::int64_t(std::time(nullptr)));
    constexpr std::size_t nameMax = 255;
    const std::size_t infoSuffix = std::strlen(".trashinfo");
    for (unsigned n = 1;; ++n) {
        if (n > 100000) {
            error = reason(place.root + "/info", EEXIST);
            return Reserved::NoTrash;
        }
        const std::string suffix = n == 1 ? std::string() : '.' + std::to_string(n);
        const std::string trashName = cut(name, nameMax - infoSuffix - suffix.size()) + suffix;
        entry.infoPath = place.root + "/info/" + trashName + ".trashinfo";
        entry.filesPath = place.root + "/files/" + trashName;
        // A name in files/ without its .trashinfo is someone's too.
        if (saferename::exists(entry.infoPath) || saferename::exists(entry.filesPath))
            continue;
        // Recorded before the info file exists: a kill after it leaves no info file that the
        // record does not name.
        if (record && !record(entry))
            return Reserved::NotRecorded;
        const char *info = entry.infoPath.c_str();
        const int fd =
            sys::openat(AT_FDCWD, info, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue; // taken meanwhile; the next name is recorded afresh
            error = reason(entry.infoPath, errno);
            return Reserved::NoTrash;
        }
        const bool written = writeAll(fd, text) && sys::fsync(fd) == 0;
        const int writeError = errno;
        if (sys::close(fd) != 0 || !written) {
            sys::unlinkat(AT_FDCWD, info, 0);
            error = reason(entry.infoPath, written ? EIO : writeError);
            return Reserved::NoTrash;
        }
        if (saferename::exists(entry.filesPath)) {
            sys::unlinkat(AT_FDCWD, info, 0);
            continue;
        }
        return Reserved::Done;
    }
}

void release(const Entry &entry)
{
    sys::unlinkat(AT_FDCWD, entry.infoPath.c_str(), 0);
}

bool releaseUnused(const Entry &entry, const std::string &name)
{
    if (saferename::exists(entry.filesPath))
        return false;
    if (!saferename::exists(entry.infoPath))
        return true;
    if (!writtenFor(entry.infoPath, name))
        return false;
    release(entry);
    return true;
}

saferename::Outcome moveIn(int dir, const std::string &name, const Entry &entry)
{
    const std::string folder = parentOf(entry.filesPath);
    const int fd = sys::openat(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return saferename::Outcome{errno, folder};
    const std::string trashName = baseOf(entry.filesPath);
    saferename::Outcome outcome = saferename::renameNoReplace(dir, name, fd, trashName);
    ::close(fd);
    if (!outcome && outcome.failedPath == trashName)
        outcome.failedPath = entry.filesPath;
    return outcome;
}

bool isIn(const Entry &entry)
{
    struct stat st {};
    return sys::fstatat(AT_FDCWD, entry.filesPath.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           FileIdentity{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)} == entry.entry;
}

Restore restore(const Entry &entry, int dir, const std::string &name, saferename::Outcome &outcome)
{
    if (!isIn(entry))
        return Restore::Changed;
    outcome = saferename::renameNoReplace(AT_FDCWD, entry.filesPath, dir, name);
    if (!outcome)
        return Restore::Failed;
    sys::unlinkat(AT_FDCWD, entry.infoPath.c_str(), 0);
    return Restore::Done;
}

} // namespace trash
