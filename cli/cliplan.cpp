#include "cli/cliplan.h"

#include "engine/controlstringengine.h"
#include "workflow/core/directoryentries.h"
#include "workflow/core/directorylisting.h"
#include "workflow/core/namepattern.h"
#include "workflow/core/nametable.h"
#include "workflow/core/planexecutor.h"
#include "workflow/core/renamename.h"
#include "workflow/core/saferename.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <unordered_map>

#ifndef FS_CASEFOLD_FL
#define FS_CASEFOLD_FL 0x40000000
#endif

namespace {

struct IdentityHash {
    std::size_t operator()(const FileIdentity &id) const
    {
        return std::hash<std::uint64_t>()(id.ino * 0x9E3779B97F4A7C15ull ^ id.dev);
    }
};

// Rows found by (directory, name): a table of names per directory, keyOf(row) giving the name.
template <class KeyOf> class RowIndex {
public:
    RowIndex(KeyOf keyOf, const std::vector<std::size_t> &rowsIn)
        : tables(rowsIn.size(), NameTable<KeyOf>(keyOf))
    {
        for (std::size_t d = 0; d < rowsIn.size(); ++d)
            tables[d].reserve(rowsIn[d]);
    }
    std::int32_t find(std::uint32_t directory, std::string_view name) const
    {
        return std::int32_t(tables[directory].find(name));
    }
    void insert(std::int32_t row, std::uint32_t directory, std::string_view name)
    {
        tables[directory].insert(name, std::uint32_t(row));
    }

private:
    std::vector<NameTable<KeyOf>> tables;
};

// The rows of each directory.
std::vector<std::size_t> rowsPerDirectory(const std::vector<std::uint32_t> &directoryOf,
                                          std::size_t directories)
{
    std::vector<std::size_t> rowsIn(directories, 0);
    for (std::uint32_t d : directoryOf)
        ++rowsIn[d];
    return rowsIn;
}

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string joined(const std::string &directory, std::string_view name)
{
    std::string path;
    path.reserve(directory.size() + 1 + name.size());
    path += directory;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

// Whether the directory has an entry of exactly this name, not just one that folds to it.
bool holdsExactly(int dirFd, std::string_view name)
{
    bool found = false;
    if (!readDirectoryEntries(dirFd, [&](const DirectoryEntry &e) { found |= e.name == name; }))
        return true;
    return found;
}

// Whether a name can only be found under exactly its own bytes: a set of the names read from
// the directory then answers for a lookup.
bool exactNames(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:     // ext2, ext3, ext4
    case 0x58465342: // xfs
    case 0x9123683E: // btrfs
    case 0x01021994: // tmpfs
    case 0xF2F52010: // f2fs
        break;
    default:
        return false;
    }
    int flags = 0;
    return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 || !(flags & FS_CASEFOLD_FL);
}

// The names of a directory that are not rows of the run: hidden ones, FIFOs, entries the
// filter left out. One read of the directory instead of a lookup per new name.
class OtherNames {
public:
    template <typename IsRow> bool read(int dirFd, const IsRow &isRow)
    {
        if (!readDirectoryEntries(dirFd, [&](const DirectoryEntry &e) {
                if (!isRow(e.name, e))
                    add(e.name);
            }))
            return false;
        buildIndex();
        return true;
    }
    // The names a read of the directory found besides the entries.
    void take(const std::vector<std::string> &names)
    {
        for (const std::string &name : names)
            add(name);
        buildIndex();
    }
    bool holds(std::string_view name) const { return index.find(name) >= 0; }

private:
    void add(std::string_view name)
    {
        begins.push_back(bytes.size());
        bytes += name;
    }
    void buildIndex()
    {
        index.reserve(begins.size());
        for (std::size_t i = 0; i < begins.size(); ++i)
            index.insert(nameAt(std::uint32_t(i)), std::uint32_t(i));
    }
    std::string_view nameAt(std::uint32_t i) const
    {
        const std::size_t begin = begins[std::size_t(i)];
        const std::size_t end =
            std::size_t(i) + 1 < begins.size() ? begins[std::size_t(i) + 1] : bytes.size();
        return std::string_view(bytes).substr(begin, end - begin);
    }
    struct Names {
        const OtherNames *of;
        std::string_view operator()(std::uint32_t i) const { return of->nameAt(i); }
    };
    std::string bytes;
    std::vector<std::size_t> begins;
    NameTable<Names> index{Names{this}};
};

class DirectoryFds {
public:
    explicit DirectoryFds(const std::vector<PlanDirectory> &directories)
    {
        for (const PlanDirectory &d : directories)
            fds.push_back(::open(d.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    ~DirectoryFds()
    {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
    DirectoryFds(const DirectoryFds &) = delete;
    DirectoryFds &operator=(const DirectoryFds &) = delete;
    int operator[](std::size_t directory) const { return fds[directory]; }

private:
    std::vector<int> fds;
};

} // namespace

std::string CliEntries::pathIn(std::size_t row, std::string_view name) const
{
    const std::string &directory = directories[directoryOf[row]].path;
    if (directory == ".")
        return std::string(name);
    if (directory.rfind("./", 0) == 0 && directory.size() > 2)
        return joined(directory.substr(2), name);
    return joined(directory, name);
}

std::string CliEntries::fullPathIn(std::size_t row, std::string_view name) const
{
    return joined(directories[directoryOf[row]].path, name);
}

std::string CliEntries::pathOf(std::size_t row) const
{
    return pathIn(row, names[row]);
}

CliEntries gatherEntries(const std::vector<std::string> &givenPaths, bool recursive,
                         GivenPaths mode)
{
    CliEntries out;
    std::unordered_map<std::string, std::uint32_t> byPath;
    std::unordered_map<FileIdentity, std::uint32_t, IdentityHash> byIdentity;
    // The index of a directory, the same for every spelling of it; -1 when it is gone.
    const auto directoryIndex = [&](const std::string &path) -> long {
        const auto known = byPath.find(path);
        if (known != byPath.end())
            return long(known->second);
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            out.problems.push_back(path + ": " + std::strerror(errno));
            return -1;
        }
        const FileIdentity id = identityOf(st);
        auto same = byIdentity.find(id);
        if (same == byIdentity.end()) {
            same = byIdentity.emplace(id, std::uint32_t(out.directories.size())).first;
            out.directories.push_back(PlanDirectory{path, id});
            out.readWhole.push_back(0);
            out.otherNames.emplace_back();
        }
        byPath.emplace(path, same->second);
        return long(same->second);
    };

    const std::vector<std::string> current{"."};
    const std::vector<std::string> &paths = givenPaths.empty() ? current : givenPaths;
    const bool expand = mode == GivenPaths::Expand;
    for (const std::string &given : paths) {
        if (given.empty()) {
            out.problems.push_back("'': No such file or directory");
            continue;
        }
        const std::string path = withoutTrailingSlashes(given);
        struct stat st {};
        if (expand && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            const DirectoryListing listing = listDirectory(path, recursive);
            std::vector<long> indexOfRead(listing.reads.size(), -1);
            for (std::size_t r = 0; r < listing.reads.size(); ++r) {
                if (!listing.reads[r].readable) {
                    out.problems.push_back(listing.reads[r].path + ": cannot read the directory");
                    continue;
                }
                const long d = directoryIndex(listing.reads[r].path);
                // A directory read twice (given twice, or inside another one given) keeps
                // the names of its first read.
                if (d < 0 || out.readWhole[std::size_t(d)])
                    continue;
                indexOfRead[r] = d;
                out.readWhole[std::size_t(d)] = 1;
            }
            for (std::size_t k = 0; k < listing.unlisted.size(); ++k) {
                const long d = indexOfRead[listing.unlistedReadOf[k]];
                if (d >= 0)
                    out.otherNames[std::size_t(d)].emplace_back(listing.unlisted[k]);
            }
            std::vector<char> isDirectory(listing.size(), 0);
            for (int row : listing.directoryRows)
                isDirectory[std::size_t(row)] = 1;
            out.directoryOf.reserve(out.directoryOf.size() + listing.names.size());
            out.names.reserve(out.names.size() + listing.names.size());
            out.inodes.reserve(out.inodes.size() + listing.names.size());
            for (std::size_t row = 0; row < listing.names.size(); ++row) {
                const long d = indexOfRead[listing.readOf[row]];
                if (d < 0)
                    continue;
                out.names.emplace_back(listing.names[row]);
                out.directoryOf.push_back(std::uint32_t(d));
                out.inodes.push_back(isDirectory[row] ? 0 : listing.inodes[row]);
            }
            continue;
        }
        if (::lstat(path.c_str(), &st) != 0) {
            out.problems.push_back(given + ": " + std::strerror(errno));
            continue;
        }
        const std::size_t slash = path.rfind('/');
        const std::string directory = slash == std::string::npos ? std::string(".")
                                      : slash == 0               ? std::string("/")
                                                                 : path.substr(0, slash);
        const long d = directoryIndex(directory);
        if (d < 0)
            continue;
        out.names.push_back(slash == std::string::npos ? path : path.substr(slash + 1));
        out.directoryOf.push_back(std::uint32_t(d));
        out.inodes.push_back(0);
    }

    // A directory and a file in it, or a file given twice: keep the first.
    if (paths.size() > 1) {
        const auto nameOf = [&](std::uint32_t row) { return std::string_view(out.names[row]); };
        RowIndex seen(nameOf, rowsPerDirectory(out.directoryOf, out.directories.size()));
        std::size_t kept = 0;
        for (std::size_t row = 0; row < out.names.size(); ++row) {
            if (seen.find(out.directoryOf[row], out.names[row]) >= 0)
                continue;
            if (kept != row) {
                out.names[kept] = std::move(out.names[row]);
                out.directoryOf[kept] = out.directoryOf[row];
                out.inodes[kept] = out.inodes[row];
            }
            seen.insert(std::int32_t(kept), out.directoryOf[kept], out.names[kept]);
            ++kept;
        }
        out.names.resize(kept);
        out.directoryOf.resize(kept);
        out.inodes.resize(kept);
    }
    return out;
}

bool filterEntries(CliEntries &entries, const std::string &pattern, std::string &error)
{
    NamePattern filter(pattern);
    if (filter.status() != NamePattern::Status::Ok) {
        error = "invalid filter '" + pattern + "': " + filter.errorMessage() + " at offset " +
                std::to_string(filter.errorOffset());
        return false;
    }
    // A runaway pattern ends the filter, as in the window: neither a match nor a miss.
    const NamePattern::Filtered filtered = filter.filter(entries.names);
    if (filtered.tooCostly) {
        error = std::string(filtered.timeRanOut
                                ? "the filter '" + pattern + "' took too long; it had reached: "
                                : "the filter '" + pattern +
                                      "' is too costly for these names; matching gave up at: ") +
                entries.names[filtered.costlyName];
        return false;
    }
    std::size_t kept = 0;
    for (std::size_t row = 0; row < entries.names.size(); ++row) {
        if (!filtered.mask[row]) {
            const std::uint32_t d = entries.directoryOf[row];
            if (d < entries.readWhole.size() && entries.readWhole[d])
                entries.otherNames[d].push_back(std::move(entries.names[row]));
            continue;
        }
        if (kept != row) {
            entries.names[kept] = std::move(entries.names[row]);
            entries.directoryOf[kept] = entries.directoryOf[row];
            entries.inodes[kept] = entries.inodes[row];
        }
        ++kept;
    }
    entries.names.resize(kept);
    entries.directoryOf.resize(kept);
    entries.inodes.resize(kept);
    return true;
}

namespace {
CliPlan decideNames(const CliEntries &entries, CliPlan plan, bool overwrite, bool forExecution);
} // namespace

std::size_t CliPlan::count(RowStatus status) const
{
    std::size_t n = 0;
    for (const RowDecision &row : rows)
        n += row.status == status;
    return n;
}

CliPlan planEntries(const CliEntries &entries, std::string_view controlString, bool overwrite,
                    bool forExecution)
{
    CliPlan plan;
    const std::size_t n = entries.size();
    ControlStringEngine engine;
    engine.load(controlString);
    if (n == 0) {
        // Nothing to rename, but a wrong control string is still an error.
        engine.apply("quillet", "/dev/null", 0);
        plan.rejected = engine.failed();
        plan.problem = engine.problem();
        return plan;
    }

    plan.newNameEnd.resize(n);
    std::size_t oldBytes = 0;
    for (const std::string &name : entries.names)
        oldBytes += name.size();
    plan.newNameBytes.reserve(oldBytes + oldBytes / 8);
    std::string path;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string &directory = entries.directories[entries.directoryOf[i]].path;
        path.assign(directory);
        if (path.back() != '/')
            path += '/';
        path += entries.names[i];
        const std::string_view next = engine.applyView(entries.names[i], path, int(i));
        if (engine.failed()) {
            plan.rejected = true;
            plan.problem = engine.problem();
            return plan;
        }
        plan.newNameBytes += next;
        plan.newNameEnd[i] = plan.newNameBytes.size();
    }

    return decideNames(entries, std::move(plan), overwrite, forExecution);
}

CliPlan planNames(const CliEntries &entries, const std::vector<std::string> &newNames,
                  bool overwrite, bool forExecution)
{
    CliPlan plan;
    if (newNames.size() != entries.size()) {
        plan.rejected = true;
        return plan;
    }
    plan.newNameEnd.reserve(newNames.size());
    for (const std::string &name : newNames) {
        plan.newNameBytes += name;
        plan.newNameEnd.push_back(plan.newNameBytes.size());
    }
    return decideNames(entries, std::move(plan), overwrite, forExecution);
}

namespace {

CliPlan decideNames(const CliEntries &entries, CliPlan plan, bool overwrite, bool forExecution)
{
    const std::size_t n = entries.size();
    plan.rows.resize(n);
    if (forExecution)
        plan.identities.resize(n);
    const DirectoryFds fds(entries.directories);
    const auto statIn = [&](std::size_t row, std::string_view name, struct stat &st) {
        const int fd = fds[entries.directoryOf[row]];
        if (fd >= 0)
            return saferename::statAt(fd, std::string(name), st);
        return saferename::statAt(AT_FDCWD, entries.pathIn(row, name), st);
    };

    const std::vector<std::size_t> rowsIn =
        rowsPerDirectory(entries.directoryOf, entries.directories.size());
    const auto oldNameOf = [&](std::uint32_t row) { return std::string_view(entries.names[row]); };
    RowIndex sources(oldNameOf, rowsIn);
    for (std::size_t i = 0; i < n; ++i)
        sources.insert(std::int32_t(i), entries.directoryOf[i], entries.names[i]);
    const auto newNameOf = [&](std::uint32_t row) { return plan.newName(row); };
    RowIndex claimed(newNameOf, rowsIn);

    // Where the run covers a good part of a directory, one read of its other names replaces a
    // lookup per new name.
    std::vector<std::unique_ptr<OtherNames>> others(entries.directories.size());
    // A directory read whole when the entries were gathered: that read knows every name it
    // held, and the rows' inodes.
    std::vector<char> readWhole(entries.directories.size(), 0);
    for (std::size_t d = 0; d < others.size(); ++d) {
        struct stat st {};
        const int fd = fds[d];
        if (fd < 0 || ::fstat(fd, &st) != 0 || !exactNames(fd))
            continue;
        if (d < entries.readWhole.size() && entries.readWhole[d]) {
            readWhole[d] = 1;
            others[d] = std::make_unique<OtherNames>();
            others[d]->take(entries.otherNames[d]);
            continue;
        }
        if (rowsIn[d] < 64)
            continue;
        // About 32 bytes of directory per entry on the usual file systems.
        if (rowsIn[d] * 8 < std::size_t(st.st_size) / 32)
            continue;
        auto names = std::make_unique<OtherNames>();
        // The listing has the rows' names but not their identities; this read has both. A
        // directory may be a mount point, whose inode number here is not the one stat sees.
        const auto isRow = [&](std::string_view name, const DirectoryEntry &e) {
            const std::int32_t row = sources.find(std::uint32_t(d), name);
            if (row >= 0 && forExecution && e.type != DT_DIR && e.type != DT_UNKNOWN)
                plan.identities[std::size_t(row)] = FileIdentity{std::uint64_t(st.st_dev), e.ino};
            return row >= 0;
        };
        if (names->read(fd, isRow))
            others[d] = std::move(names);
    }
    if (forExecution)
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t d = entries.directoryOf[i];
            if (readWhole[d] && i < entries.inodes.size() && entries.inodes[i] != 0)
                plan.identities[i] = FileIdentity{entries.directories[d].id.dev, entries.inodes[i]};
        }

    // Entries of the run by identity, read only when a new name turns out to be taken on disk.
    std::unordered_map<FileIdentity, std::int32_t, IdentityHash> identities;
    bool identitiesRead = false;
    const auto runEntryWith = [&](const FileIdentity &id) -> std::int32_t {
        if (!identitiesRead) {
            identitiesRead = true;
            for (std::size_t i = 0; i < n; ++i) {
                struct stat st {};
                if (statIn(i, entries.names[i], st))
                    identities.emplace(identityOf(st), std::int32_t(i));
            }
        }
        const auto it = identities.find(id);
        return it == identities.end() ? -1 : it->second;
    };

    std::vector<std::int32_t> blockedBy(n, -1);
    const auto decide = [&](std::size_t i) -> RowDecision {
        const std::string_view next = plan.newName(i);
        const std::uint32_t directory = entries.directoryOf[i];
        if (next == ControlStringEngine::noResult)
            return {RowStatus::Unchanged, Reason::NoResult};
        if (const Reason refused = reasonOf(checkNewName(next)); refused != Reason::None)
            return {RowStatus::Refused, refused};
        if (next == entries.names[i])
            return {RowStatus::Unchanged};
        const std::int32_t earlier = claimed.find(directory, next);
        if (earlier >= 0)
            return {RowStatus::Conflict, Reason::SameNewName, earlier};
        const std::int32_t holder = sources.find(directory, next);
        if (holder >= 0) {
            blockedBy[i] = holder;
            return {RowStatus::Ok};
        }
        const OtherNames *other = others[directory].get();
        if (other && !other->holds(next))
            return {RowStatus::Ok};
        struct stat st {};
        if (!statIn(i, next, st))
            return {RowStatus::Ok};
        const FileIdentity id = identityOf(st);
        struct stat own {};
        if (statIn(i, entries.names[i], own) && identityOf(own) == id) {
            // A change of case on a file system that ignores it finds the entry itself.
            const int fd = fds[directory];
            if (st.st_nlink > 1 && fd >= 0 && holdsExactly(fd, next))
                return {RowStatus::Conflict, Reason::SameFile};
            return {RowStatus::Ok};
        }
        const std::int32_t member = runEntryWith(id);
        if (member >= 0 && size_t(member) != i) {
            blockedBy[i] = member;
            return {RowStatus::Ok};
        }
        if (overwrite)
            return {RowStatus::Ok, Reason::Replaces};
        return {RowStatus::Conflict, Reason::Exists};
    };
    for (std::size_t i = 0; i < n; ++i) {
        plan.rows[i] = decide(i);
        if (plan.rows[i].status == RowStatus::Ok)
            claimed.insert(std::int32_t(i), entries.directoryOf[i], plan.newName(i));
    }

    // A row that waits for a name whose entry stays cannot move either, nor the row that waits
    // for it in turn. At most one row waits for each name, since each new name is claimed once.
    std::vector<std::int32_t> waiter(n, -1);
    for (std::size_t i = 0; i < n; ++i)
        if (blockedBy[i] >= 0 && plan.rows[i].status == RowStatus::Ok)
            waiter[size_t(blockedBy[i])] = std::int32_t(i);
    for (std::size_t j = 0; j < n; ++j) {
        if (plan.rows[j].status == RowStatus::Ok)
            continue;
        std::int32_t keeper = std::int32_t(j);
        for (std::int32_t i = waiter[j]; i >= 0 && plan.rows[size_t(i)].status == RowStatus::Ok;
             i = waiter[size_t(i)]) {
            plan.rows[size_t(i)] = {RowStatus::Conflict, Reason::KeptName, keeper};
            keeper = i;
        }
    }
    return plan;
}

} // namespace
