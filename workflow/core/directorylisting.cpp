#include "workflow/core/directorylisting.h"

#include "engine/utf8.h"

#include <QChar>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <numeric>
#include <sys/stat.h>

namespace {

enum class Kind { Skip, File, Directory, LinkedDirectory };

Kind kindOfTarget(int dirFd, const char *name)
{
    struct stat st;
    if (::fstatat(dirFd, name, &st, 0) != 0)
        return Kind::Skip; // broken link
    if (S_ISDIR(st.st_mode))
        return Kind::LinkedDirectory;
    return S_ISREG(st.st_mode) ? Kind::File : Kind::Skip;
}

Kind kindOf(int dirFd, const dirent *e)
{
    switch (e->d_type) {
    case DT_REG:
        return Kind::File;
    case DT_DIR:
        return Kind::Directory;
    case DT_LNK:
        return kindOfTarget(dirFd, e->d_name);
    case DT_UNKNOWN: {
        // Some file systems leave the type to a stat call.
        struct stat st;
        if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return Kind::Skip;
        if (S_ISLNK(st.st_mode))
            return kindOfTarget(dirFd, e->d_name);
        if (S_ISDIR(st.st_mode))
            return Kind::Directory;
        return S_ISREG(st.st_mode) ? Kind::File : Kind::Skip;
    }
    default:
        return Kind::Skip;
    }
}

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

char32_t decode(std::string_view s, size_t i, size_t n)
{
    const auto b = [&](size_t k) { return char32_t(static_cast<unsigned char>(s[i + k])); };
    switch (n) {
    case 2:
        return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
        return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default:
        return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    }
}

// The name lower-cased character by character; bytes that are no character stay as they are.
std::string sortKey(std::string_view name)
{
    std::string key;
    key.reserve(name.size());
    size_t i = 0;
    while (i < name.size()) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x80) {
            key += (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : char(c);
            ++i;
            continue;
        }
        const size_t n = utf8::sequenceLength(name, i);
        if (n == 0) {
            key += char(c);
            ++i;
            continue;
        }
        appendUtf8(key, QChar::toLower(decode(name, i, n)));
        i += n;
    }
    return key;
}

struct Found {
    std::string key;
    std::string name;
    Kind kind;
};

bool byName(const Found &a, const Found &b)
{
    const int c = a.key.compare(b.key);
    return c != 0 ? c < 0 : a.name < b.name;
}

// Reads one directory's entries, sorted; false when it cannot be read to its end.
bool readSorted(const std::string &path, std::vector<Found> &found)
{
    DIR *dir = ::opendir(path.c_str());
    if (!dir)
        return false;
    const int fd = ::dirfd(dir);
    bool ok = true;
    for (;;) {
        errno = 0;
        const dirent *e = ::readdir(dir);
        if (!e) {
            ok = errno == 0;
            break;
        }
        if (e->d_name[0] == '.')
            continue; // ".", ".." and hidden names
        const Kind kind = kindOf(fd, e);
        if (kind == Kind::Skip)
            continue;
        std::string name(e->d_name);
        found.push_back({sortKey(name), std::move(name), kind});
    }
    ::closedir(dir);
    if (!ok)
        return false;
    std::sort(found.begin(), found.end(), byName);
    return true;
}

void walk(const std::string &path, bool recursive, DirectoryListing &out)
{
    const size_t read = out.reads.size();
    out.reads.push_back({path, false});
    std::vector<Found> found;
    if (!readSorted(path, found))
        return;
    out.reads[read].readable = true;
    for (Found &f : found) {
        if (recursive && f.kind == Kind::LinkedDirectory)
            continue;
        if (recursive && f.kind == Kind::Directory) {
            walk(path + '/' + f.name, true, out);
            continue;
        }
        if (f.kind != Kind::File)
            out.directoryRows.push_back(int(out.names.size()));
        out.names.push_back(std::move(f.name));
        out.readOf.push_back(read);
    }
}

} // namespace

DirectoryListing listDirectory(const std::string &path, bool recursive)
{
    DirectoryListing listing;
    walk(path, recursive, listing);
    return listing;
}

bool nameLess(const std::string &a, const std::string &b)
{
    return byName({sortKey(a), a, Kind::File}, {sortKey(b), b, Kind::File});
}
