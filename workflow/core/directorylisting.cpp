#include "workflow/core/directorylisting.h"

#include "engine/utf8.h"
#include "workflow/core/directoryentries.h"
#include "workflow/core/parallelsort.h"
#include "workflow/core/renameplan.h"
#include "workflow/core/workerpool.h"

#include <QChar>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Kind : std::uint8_t { Skip, File, Directory, LinkedDirectory };

Kind kindOfTarget(int dirFd, const char *name)
{
    struct stat st;
    if (::fstatat(dirFd, name, &st, 0) != 0)
        return Kind::Skip; // broken link
    if (S_ISDIR(st.st_mode))
        return Kind::LinkedDirectory;
    return S_ISREG(st.st_mode) ? Kind::File : Kind::Skip;
}

Kind kindOf(int dirFd, unsigned char type, const char *name)
{
    switch (type) {
    case DT_REG:
        return Kind::File;
    case DT_DIR:
        return Kind::Directory;
    case DT_LNK:
        return kindOfTarget(dirFd, name);
    case DT_UNKNOWN: {
        // Some file systems leave the type to a stat call.
        struct stat st;
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return Kind::Skip;
        if (S_ISLNK(st.st_mode))
            return kindOfTarget(dirFd, name);
        if (S_ISDIR(st.st_mode))
            return Kind::Directory;
        return S_ISREG(st.st_mode) ? Kind::File : Kind::Skip;
    }
    default:
        return Kind::Skip;
    }
}

} // namespace

void appendSortKey(std::string &key, std::string_view name)
{
    std::size_t i = 0;
    while (i < name.size()) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x80) {
            key += (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : char(c);
            ++i;
            continue;
        }
        const std::size_t n = utf8::sequenceLength(name, i);
        if (n == 0) {
            key += char(c);
            ++i;
            continue;
        }
        utf8::appendCodePoint(key, QChar::toLower(utf8::decode(name, i, n)));
        i += n;
    }
}

namespace {

// One directory's entries before sorting. Each name goes into names after a header of its
// inode, kind and length, its sort key into keys after its length; the records that are sorted
// are small: the first eight key bytes, which settle most comparisons, and where the two are.
struct Batch {
    struct Entry {
        std::uint64_t prefix; // first key bytes, big-endian, zero-padded
        std::uint32_t name, key;
    };
    static constexpr std::size_t nameHeader = sizeof(std::uint64_t) + 1 + sizeof(std::uint16_t);
    static constexpr std::size_t keyHeader = sizeof(std::uint16_t);
    std::string names;
    std::string keys;
    std::vector<Entry> entries;
    std::vector<std::string> unlisted;

    // Room for a directory of this size on disk, which is about what its names take; room
    // that stays unused is never touched, so it costs no memory. A directory that once held
    // many more names keeps its size: a small part of the machine's memory at most, so that
    // the room is not refused.
    void reserveFor(std::uint64_t directoryBytes)
    {
        static const std::uint64_t most =
            std::min<std::uint64_t>(1u << 30, std::uint64_t(::sysconf(_SC_PHYS_PAGES)) *
                                                  std::uint64_t(::sysconf(_SC_PAGESIZE)) / 16);
        const std::size_t bytes = std::size_t(std::min(directoryBytes, most));
        names.reserve(bytes + bytes / 4);
        keys.reserve(bytes);
        entries.reserve(bytes / 16);
    }
    void add(const char *name, std::size_t length, std::uint64_t inode, Kind kind)
    {
        // Offsets are 32 bits, lengths 16; a key is at most twice its name.
        if (length > 0x7FFF || names.size() + nameHeader + length > 0x7FFFFFFFull ||
            keys.size() + keyHeader + 2 * length > 0x7FFFFFFFull)
            throw std::length_error("directory too large to sort");
        Entry e;
        e.name = std::uint32_t(names.size());
        const std::uint16_t nameLength = std::uint16_t(length);
        names.append(reinterpret_cast<const char *>(&inode), sizeof inode);
        names += char(kind);
        names.append(reinterpret_cast<const char *>(&nameLength), sizeof nameLength);
        names.append(name, length);
        e.key = std::uint32_t(keys.size());
        keys.append(keyHeader, '\0');
        appendSortKey(keys, std::string_view(name, length));
        const std::uint16_t keyLength = std::uint16_t(keys.size() - e.key - keyHeader);
        std::memcpy(&keys[e.key], &keyLength, sizeof keyLength);
        e.prefix = prefixAt(key(e), 0);
        entries.push_back(e);
    }
    // The key's eight bytes from `from` on, big-endian, zero-padded.
    static std::uint64_t prefixAt(std::string_view key, std::size_t from)
    {
        std::uint64_t prefix = 0;
        const std::size_t n = key.size() > from ? std::min<std::size_t>(8, key.size() - from) : 0;
        for (std::size_t k = 0; k < n; ++k)
            prefix |= std::uint64_t(static_cast<unsigned char>(key[from + k])) << (56 - 8 * k);
        return prefix;
    }
    // Names that all begin alike ("IMG_0", "file-00") have the same first key bytes: the
    // prefixes then start after what every key shares, so that they still settle most
    // comparisons. Keys that share their first bytes compare as their rest does.
    void skipSharedStart()
    {
        if (entries.size() < 2)
            return;
        const std::string_view first = key(entries[0]);
        std::size_t shared = first.size();
        for (const Entry &e : entries) {
            const std::string_view k = key(e);
            shared = std::min(shared, k.size());
            std::size_t i = 0;
            while (i < shared && k[i] == first[i])
                ++i;
            shared = i;
            if (shared == 0)
                return;
        }
        for (Entry &e : entries)
            e.prefix = prefixAt(key(e), shared);
    }
    std::string_view name(const Entry &e) const
    {
        std::uint16_t length;
        std::memcpy(&length, names.data() + e.name + nameHeader - sizeof length, sizeof length);
        return std::string_view(names.data() + e.name + nameHeader, length);
    }
    std::uint64_t inode(const Entry &e) const
    {
        std::uint64_t inode;
        std::memcpy(&inode, names.data() + e.name, sizeof inode);
        return inode;
    }
    Kind kind(const Entry &e) const { return Kind(names[e.name + sizeof(std::uint64_t)]); }
    std::string_view key(const Entry &e) const
    {
        std::uint16_t length;
        std::memcpy(&length, keys.data() + e.key, sizeof length);
        return std::string_view(keys.data() + e.key + keyHeader, length);
    }
    bool less(const Entry &a, const Entry &b) const
    {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        const int c = key(a).compare(key(b));
        if (c != 0)
            return c < 0;
        return name(a) < name(b);
    }
};

void sortBatch(Batch &batch)
{
    batch.skipSharedStart();
    parallelSort(
        batch.entries,
        [&batch](const Batch::Entry &a, const Batch::Entry &b) { return batch.less(a, b); },
        WorkerPool::shared());
}

// Reads one directory to its end. False when it cannot be read to its end (or the read was
// stopped).
bool readBatch(DirectoryListing::Read &read, Batch &batch, ReadControl *control)
{
    read.readAt = readTime();
    const int fd = ::open(read.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    read.device = std::uint64_t(st.st_dev);
    read.inode = std::uint64_t(st.st_ino);
    batch.reserveFor(std::uint64_t(st.st_size));
    // Progress is told in steps, so that the thread that watches it is not asked per entry.
    constexpr std::size_t countStep = 4096;
    std::size_t seen = 0;
    const auto stopped = [control] { return control->stop.load(std::memory_order_relaxed); };
    const bool ok = readDirectoryEntries(
        fd,
        [&](const DirectoryEntry &e) {
            if (control && ++seen % countStep == 0)
                control->entries.fetch_add(countStep, std::memory_order_relaxed);
            const char *name = e.name.data();
            const Kind kind = name[0] == '.' ? Kind::Skip : kindOf(fd, e.type, name);
            if (kind == Kind::Skip)
                batch.unlisted.emplace_back(name, e.name.size());
            else
                batch.add(name, e.name.size(), e.ino, kind);
        },
        control ? std::function<bool()>(stopped) : std::function<bool()>());
    if (control) {
        control->entries.fetch_add(seen % countStep, std::memory_order_relaxed);
        read.stopped = !ok && stopped();
    }
    ::close(fd);
    if (!ok)
        return false;
    sortBatch(batch);
    std::string().swap(batch.keys); // the order is made: let the keys go before the copy
    return true;
}

void walk(const std::string &path, bool recursive, DirectoryListing &out, ReadControl *control)
{
    const std::size_t read = out.reads.size();
    out.reads.push_back({path, false});
    if (control && control->entering)
        control->entering(path);
    if (control && control->stop.load(std::memory_order_relaxed)) {
        out.reads[read].stopped = true;
        return;
    }
    Batch batch;
    if (!readBatch(out.reads[read], batch, control))
        return;
    out.reads[read].readable = true;
    for (std::string &name : batch.unlisted) {
        out.unlisted.push_back(name);
        out.unlistedReadOf.push_back(std::uint32_t(read));
    }
    out.names.reserve(out.names.size() + batch.entries.size(),
                      out.names.bytesHeld() + batch.names.size() -
                          batch.entries.size() * Batch::nameHeader);
    out.inodes.reserve(out.inodes.size() + batch.entries.size());
    for (const Batch::Entry &e : batch.entries) {
        const std::string_view name = batch.name(e);
        const Kind kind = batch.kind(e);
        if (recursive && kind != Kind::File) {
            // A subdirectory holds its name in this directory though it is no row.
            out.unlisted.push_back(name);
            out.unlistedReadOf.push_back(std::uint32_t(read));
            if (kind == Kind::Directory)
                walk(path + '/' + std::string(name), true, out, control);
            continue;
        }
        if (kind != Kind::File)
            out.directoryRows.push_back(int(out.names.size()));
        out.names.push_back(name);
        out.readOf.push_back(std::uint32_t(read));
        out.inodes.push_back(batch.inode(e));
    }
}

} // namespace

bool DirectoryListing::stopped() const
{
    return std::any_of(reads.begin(), reads.end(), [](const Read &r) { return r.stopped; });
}

std::uint64_t DirectoryListing::hashOf(std::size_t read, std::string_view name)
{
    return std::uint64_t(std::hash<std::string_view>()(name)) ^
           (std::uint64_t(read) * 0x9E3779B97F4A7C15ull);
}

void DirectoryListing::buildIndex()
{
    const std::size_t total = names.size() + unlisted.size();
    if (total >= 0xFFFFFFFFull)
        throw std::length_error("listing too large to index");
    // The fewest low bits that hold every id + 1; the rest of the slot is fingerprint.
    idMask_ = 1;
    while (idMask_ < total && idMask_ != 0xFFFFFFFFu)
        idMask_ = idMask_ << 1 | 1;
    // Three slots for every two names.
    index_.assign(std::max<std::size_t>(16, total + total / 2 + 1), 0);
    const std::size_t tableSize = index_.size();
    const auto insert = [&](std::size_t id, std::size_t read, std::string_view name) {
        const std::uint64_t hash = hashOf(read, name);
        std::size_t at = slotOf(hash);
        while (index_[at] != 0)
            at = at + 1 == tableSize ? 0 : at + 1;
        index_[at] = (std::uint32_t(hash >> 32) & ~idMask_) | std::uint32_t(id + 1);
    };
    for (std::size_t row = 0; row < names.size(); ++row)
        insert(row, readOf[row], names[row]);
    for (std::size_t k = 0; k < unlisted.size(); ++k)
        insert(names.size() + k, unlistedReadOf[k], unlisted[k]);
}

std::size_t DirectoryListing::find(std::size_t read, std::string_view name,
                                   std::uint64_t hash) const
{
    if (index_.empty())
        return npos;
    const std::size_t tableSize = index_.size();
    const std::uint32_t high = std::uint32_t(hash >> 32) & ~idMask_;
    for (std::size_t at = slotOf(hash); index_[at] != 0; at = at + 1 == tableSize ? 0 : at + 1) {
        if ((index_[at] & ~idMask_) != high)
            continue;
        const std::size_t id = std::size_t(index_[at] & idMask_) - 1;
        if (holds(id, read, name))
            return id;
    }
    return npos;
}

void DirectoryListing::append(const DirectoryListing &other)
{
    const std::uint32_t readBase = std::uint32_t(reads.size());
    const int rowBase = int(names.size());
    reads.insert(reads.end(), other.reads.begin(), other.reads.end());
    names.append(other.names);
    for (std::uint32_t r : other.readOf)
        readOf.push_back(readBase + r);
    inodes.reserve(inodes.size() + other.inodes.size());
    for (std::size_t row = 0; row < other.inodes.size(); ++row)
        inodes.push_back(other.inodes[row]);
    for (int row : other.directoryRows)
        directoryRows.push_back(rowBase + row);
    unlisted.append(other.unlisted);
    for (std::uint32_t r : other.unlistedReadOf)
        unlistedReadOf.push_back(readBase + r);
    buildIndex();
}

DirectoryListing listDirectory(const std::string &path, bool recursive, ReadControl *control,
                               ListingIndex index)
{
    DirectoryListing listing;
    walk(path, recursive, listing, control);
    if (index == ListingIndex::Built)
        listing.buildIndex();
    return listing;
}

bool nameLess(const std::string &a, const std::string &b)
{
    Batch batch;
    batch.add(a.data(), a.size(), 0, Kind::File);
    batch.add(b.data(), b.size(), 0, Kind::File);
    return batch.less(batch.entries[0], batch.entries[1]);
}
