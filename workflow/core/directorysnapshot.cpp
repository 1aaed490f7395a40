/*
 * Holds one directory's names with their inodes in memory and looks a name up by its exact bytes.
 * Entries come from read(), or from add() and addBorrowed() followed by seal(), which builds the
 * hash table over them and then probes whether the file system folds case. find() goes through
 * that table, so an entry added after seal() is not found until the next seal().
 */
#include "workflow/core/directorysnapshot.h"

#include "workflow/core/directoryentries.h"
#include "workflow/core/planexecutor.h"
#include "workflow/core/saferename.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <sys/stat.h>
#include <utility>

// Open addressing over the entries, four bytes a slot and three slots for two entries: the
// entry + 1 in the bits of idMask (0 is an empty slot), above them the top of the name's hash,
// which settles most misses without reading a name.
struct DirectorySnapshot::Index {
    std::vector<std::uint32_t> slots;
    std::uint32_t idMask = 0;

    static std::uint64_t hashOf(std::string_view name)
    {
        return std::uint64_t(std::hash<std::string_view>()(name));
    }
    std::size_t slotOf(std::uint64_t hash) const
    {
        // Scales the hash's low half to the table without a division: with 16 slots, a low half of
        // 0x80000000 gives slot 8.
        return std::size_t((hash & 0xFFFFFFFFull) * slots.size() >> 32);
    }
    std::uint32_t fingerprintOf(std::uint64_t hash) const
    {
        return std::uint32_t(hash >> 32) & ~idMask;
    }
    std::size_t next(std::size_t at) const { return at + 1 == slots.size() ? 0 : at + 1; }
};

DirectorySnapshot::DirectorySnapshot() : names(std::make_unique<Index>()) {}

// Defined here because destroying the unique_ptr needs the complete Index type.
DirectorySnapshot::~DirectorySnapshot() = default;

bool DirectorySnapshot::read(int fd)
{
    // A failed read leaves the entries added so far in place, but neither indexes them nor sets
    // complete.
    if (!readDirectoryEntries(fd, [&](const DirectoryEntry &e) { add(e.name, e.ino); }))
        return false;
    seal(fd, true);
    return true;
}

void DirectorySnapshot::add(std::string_view name, std::uint64_t ino)
{
    // Ends are 32 bits, as are the entries' references to them.
    if (ownEnds.size() >= ownName ||
        ownBytes.size() + name.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("too many names for a directory snapshot");
    // The ownName bit marks an index into ownEnds; a borrowed name's index stays below it.
    entries.push_back(Entry{ino, -1, std::uint32_t(ownEnds.size()) | ownName});
    ownBytes += name;
    // Pushed after the bytes, so it is the name's end: "a" then "bcd" give 1 and 4.
    ownEnds.push_back(std::uint32_t(ownBytes.size()));
}

DirectorySnapshot::Entry &DirectorySnapshot::addBorrowed(std::size_t k, std::uint64_t ino)
{
    if (k >= ownName)
        throw std::length_error("too many names for a directory snapshot");
    entries.push_back(Entry{ino, -1, std::uint32_t(k)});
    // Points into entries, so a later addition that makes them grow can invalidate it.
    return entries.back();
}

void DirectorySnapshot::reserve(std::size_t entryCount, std::size_t ownCount,
                                std::size_t ownByteCount)
{
    // This count is a total, while the two below are added to what is already held.
    entries.reserve(entryCount);
    ownEnds.reserve(ownEnds.size() + ownCount);
    ownBytes.reserve(ownBytes.size() + ownByteCount);
}

void DirectorySnapshot::seal(int fd, bool isComplete)
{
    complete = isComplete;
    struct stat st {};
    if (::fstat(fd, &st) == 0)
        dev = std::uint64_t(st.st_dev);
    Index &index = *names;
    const std::size_t total = entries.size();
    if (total >= std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("too many names for a directory snapshot");
    // The smallest run of low one bits that holds every entry + 1: 5 entries give 7, leaving 29
    // bits for the fingerprint.
    index.idMask = 1;
    while (index.idMask < total && index.idMask != std::numeric_limits<std::uint32_t>::max())
        index.idMask = index.idMask << 1 | 1;
    // More slots than entries, so a probe always meets an empty slot and ends: 5 entries get 16
    // slots, 100 get 151.
    index.slots.assign(std::max<std::size_t>(16, total + total / 2 + 1), 0);
    for (std::size_t i = 0; i < total; ++i) {
        const std::string_view name = nameOf(entries[i]);
        const std::uint64_t hash = Index::hashOf(name);
        const std::uint32_t fingerprint = index.fingerprintOf(hash);
        std::size_t at = index.slotOf(hash);
        bool known = false; // a name given twice keeps its first entry
        for (; index.slots[at] != 0 && !known; at = index.next(at))
            known = (index.slots[at] & ~index.idMask) == fingerprint &&
                    nameOf(entries[(index.slots[at] & index.idMask) - 1]) == name;
        // The loop stopped at an empty slot. A repeated name stays in entries, but no slot leads
        // to it.
        if (!known)
            index.slots[at] = fingerprint | std::uint32_t(i + 1);
    }
    // Comes last because the probe calls find(), which needs the finished table.
    probeCase(fd);
}

// A file system that folds case finds a name under another spelling: try one. Every name of
// the snapshot is on disk, so its other spelling is either the same entry, another one or none.
void DirectorySnapshot::probeCase(int fd)
{
    // Stays false when no name can be tried, as in an empty directory or one whose names have no
    // ASCII letters.
    foldsCase = false;
    for (const Entry &e : entries) {
        std::string other(nameOf(e));
        bool changed = false;
        for (char &c : other)
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
                c ^= 0x20;
                changed = true;
            }
        // Where both spellings are listed, finding the other proves nothing, so the next entry is
        // tried.
        if (!changed || find(other))
            continue;
        struct stat folded {};
        if (!saferename::statAt(fd, other, folded))
            return;
        // Identities are compared because the other spelling may be a different file that appeared
        // after the read.
        foldsCase = identityOf(folded) == identity(e, fd, nameOf(e));
        return;
    }
}

DirectorySnapshot::Entry *DirectorySnapshot::find(std::string_view name)
{
    return const_cast<Entry *>(std::as_const(*this).find(name));
}

const DirectorySnapshot::Entry *DirectorySnapshot::find(std::string_view name) const
{
    const Index &index = *names;
    // Before the first seal() there are no slots to probe.
    if (index.slots.empty())
        return nullptr;
    const std::uint64_t hash = Index::hashOf(name);
    const std::uint32_t fingerprint = index.fingerprintOf(hash);
    for (std::size_t at = index.slotOf(hash); index.slots[at] != 0; at = index.next(at)) {
        if ((index.slots[at] & ~index.idMask) != fingerprint)
            continue;
        const Entry &e = entries[(index.slots[at] & index.idMask) - 1];
        if (nameOf(e) == name)
            return &e;
    }
    return nullptr;
}

FileIdentity DirectorySnapshot::identity(const Entry &e, int fd, std::string_view name) const
{
    // Inode 0 means unknown, and then the file is asked by name; if that fails too, the identity
    // is a default one.
    if (e.ino != 0)
        return FileIdentity{dev, e.ino};
    struct stat st {};
    return saferename::statAt(fd, std::string(name), st) ? identityOf(st) : FileIdentity{};
}

void DirectorySnapshot::clearRows()
{
    // Names and table stay as they are, so find() keeps working.
    for (Entry &e : entries)
        e.row = -1;
}
