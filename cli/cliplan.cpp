#include "cli/cliplan.h"

#include "cli/cliengine.h"
#include "engine/controlstringengine.h"
#include "workflow/core/directorylisting.h"
#include "workflow/core/namepattern.h"
#include "workflow/core/nametable.h"
#include "workflow/core/planexecutor.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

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
    std::unordered_map<FileIdentity, std::uint32_t, FileIdentityHash> byIdentity;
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
            out.directories.push_back(PlanDirectory{path, id, readTime()});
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
    if (entries.size() == 0) {
        // Nothing to rename, but a wrong control string is still an error.
        ControlStringEngine engine;
        engine.load(controlString);
        engine.apply("quillet", "/dev/null", 0);
        plan.rejected = engine.failed();
        plan.problem = engine.problem();
        return plan;
    }

    if (!newNamesOf(entries, controlString, plan.newNameBytes, plan.newNameEnd, plan.problem,
                    &plan.notes)) {
        plan.rejected = true;
        return plan;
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
    const std::vector<std::size_t> rowsIn =
        rowsPerDirectory(entries.directoryOf, entries.directories.size());
    std::vector<std::vector<std::size_t>> rowsOf(entries.directories.size());
    for (std::size_t i = 0; i < n; ++i)
        rowsOf[entries.directoryOf[i]].push_back(i);

    // A directory read whole when the entries were gathered: that read knows every name it
    // held, and the rows' inodes. Where the run covers a good part of another directory, one
    // read of it replaces a lookup per new name; elsewhere only the rows' names are known.
    for (std::size_t d = 0; d < entries.directories.size(); ++d) {
        auto snapshot = std::make_unique<DirectorySnapshot>();
        const int fd = fds[d];
        struct stat st {};
        const bool readWhole = d < entries.readWhole.size() && entries.readWhole[d];
        const bool worthReading = fd >= 0 && rowsIn[d] >= 64 && ::fstat(fd, &st) == 0 &&
                                  // About 32 bytes of directory per entry.
                                  rowsIn[d] * 8 >= std::size_t(st.st_size) / 32;
        if (readWhole) {
            for (std::size_t i : rowsOf[d])
                snapshot->add(entries.names[i], i < entries.inodes.size() ? entries.inodes[i] : 0);
            for (const std::string &name : entries.otherNames[d])
                snapshot->add(name, 0);
            snapshot->seal(fd, true);
        } else if (!(worthReading && snapshot->read(fd))) {
            snapshot = std::make_unique<DirectorySnapshot>();
            for (std::size_t i : rowsOf[d])
                snapshot->add(entries.names[i], 0);
            snapshot->seal(fd, false);
        }
        for (std::size_t i : rowsOf[d])
            if (DirectorySnapshot::Entry *e = snapshot->find(entries.names[i])) {
                e->row = long(i);
                if (forExecution && e->ino != 0 && (!readWhole || entries.inodes[i] != 0))
                    plan.identities[i] = FileIdentity{snapshot->dev, e->ino};
            }
        plan.snapshots.push_back(std::move(snapshot));
    }

    std::vector<FileIdentity> identity(n);
    std::vector<char> looked(n, 0);
    DecisionRows rows;
    rows.count = n;
    rows.directoryOf = [&](std::size_t i) { return entries.directoryOf[i]; };
    rows.name = [&](std::size_t i) { return std::string_view(entries.names[i]); };
    rows.newName = [&](std::size_t i, int) { return plan.newName(i); };
    rows.identity = [&](std::size_t i) {
        if (!looked[i]) {
            looked[i] = 1;
            const std::uint32_t d = entries.directoryOf[i];
            const DirectorySnapshot &snapshot = *plan.snapshots[d];
            if (const DirectorySnapshot::Entry *e = snapshot.find(entries.names[i]))
                identity[i] = snapshot.identity(*e, fds[d], entries.names[i]);
        }
        return identity[i];
    };
    DecisionPolicy policy;
    policy.overwrite = overwrite;
    plan.rows = decideRows(plan.snapshots, fds.fds, rows, policy);
    return plan;
}

} // namespace
