#include "workflow/core/directorysnapshot.h"

#include "workflow/core/directoryentries.h"
#include "workflow/core/nametable.h"
#include "workflow/core/planexecutor.h"
#include "workflow/core/saferename.h"

#include <sys/stat.h>

struct DirectorySnapshot::Index {
    struct Names {
        const DirectorySnapshot *of;
        std::string_view operator()(std::uint32_t i) const { return of->nameOf(of->entries[i]); }
    };
    explicit Index(const DirectorySnapshot *of) : table(Names{of}) {}
    NameTable<Names> table;
};

DirectorySnapshot::DirectorySnapshot() : names(std::make_unique<Index>(this)) {}

DirectorySnapshot::~DirectorySnapshot() = default;

bool DirectorySnapshot::read(int fd)
{
    if (!readDirectoryEntries(fd, [&](const DirectoryEntry &e) { add(e.name, e.ino); }))
        return false;
    seal(fd, true);
    return true;
}

void DirectorySnapshot::add(std::string_view name, std::uint64_t ino)
{
    entries.push_back(Entry{arena.size(), std::uint32_t(name.size()), ino, -1});
    arena += name;
}

void DirectorySnapshot::seal(int fd, bool isComplete)
{
    complete = isComplete;
    struct stat st {};
    if (::fstat(fd, &st) == 0)
        dev = std::uint64_t(st.st_dev);
    names->table.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        names->table.insert(nameOf(entries[i]), std::uint32_t(i));
    probeCase(fd);
}

// A file system that folds case finds a name under another spelling: try one. Every name of
// the snapshot is on disk, so its other spelling is either the same entry, another one or none.
void DirectorySnapshot::probeCase(int fd)
{
    foldsCase = false;
    for (const Entry &e : entries) {
        std::string other(nameOf(e));
        bool changed = false;
        for (char &c : other)
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
                c ^= 0x20;
                changed = true;
            }
        if (!changed || find(other))
            continue;
        struct stat folded {};
        if (!saferename::statAt(fd, other, folded))
            return;
        foldsCase = identityOf(folded) == identity(e, fd, nameOf(e));
        return;
    }
}

DirectorySnapshot::Entry *DirectorySnapshot::find(std::string_view name)
{
    const long i = names->table.find(name);
    return i < 0 ? nullptr : &entries[std::size_t(i)];
}

const DirectorySnapshot::Entry *DirectorySnapshot::find(std::string_view name) const
{
    const long i = names->table.find(name);
    return i < 0 ? nullptr : &entries[std::size_t(i)];
}

FileIdentity DirectorySnapshot::identity(const Entry &e, int fd, std::string_view name) const
{
    if (e.ino != 0)
        return FileIdentity{dev, e.ino};
    struct stat st {};
    return saferename::statAt(fd, std::string(name), st) ? identityOf(st) : FileIdentity{};
}

void DirectorySnapshot::clearRows()
{
    for (Entry &e : entries)
        e.row = -1;
}
