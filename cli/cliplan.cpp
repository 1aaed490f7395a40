/*
 * Turns PATHs into a table of entries and decides what a rename would do with each. Gathering
 * fills parallel columns indexed by row, with directories held once and referred to by index;
 * filtering and sorting rebuild those columns. Planning takes new names from the engine or the
 * caller, builds one snapshot per directory and hands both to decideRows. Names a filter drops
 * from a directory read whole move to otherNames, since its snapshot is built from the entries
 * plus that list, not from another read. Snapshots borrow the entries' names, so the entries must
 * not change once planned.
 */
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
    // rowsIn gives both the number of tables, one per directory, and the room reserved in each.
    RowIndex(KeyOf keyOf, const std::vector<std::size_t> &rowsIn)
        : tables(rowsIn.size(), NameTable<KeyOf>(keyOf))
    {
        for (std::size_t d = 0; d < rowsIn.size(); ++d)
            tables[d].reserve(rowsIn[d]);
    }
    std::int32_t find(std::uint32_t directory, std::string_view name) const
    {
        // Signed, so that a caller tests for a hit with >= 0.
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
std::vector<std::size_t> rowsPerDirectory(const UniformColumn<std::uint32_t> &directoryOf,
                                          std::size_t directories)
{
    // Directories without a row keep a 0: directoryOf 0, 0, 2 with three directories gives 2, 0,
    // 1.
    std::vector<std::size_t> rowsIn(directories, 0);
    for (std::uint32_t d : directoryOf)
        ++rowsIn[d];
    return rowsIn;
}

std::string withoutTrailingSlashes(std::string path)
{
    // Stops at one character, so "///" becomes "/" and "a/b//" becomes "a/b". With the slash left
    // on, splitting "a/b/" at its last slash in gatherEntries would give an empty name.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string joined(const std::string &directory, std::string_view name)
{
    std::string path;
    path.reserve(directory.size() + 1 + name.size());
    path += directory;
    // The root already ends in a slash: "/" and "x" give "/x", "a" and "x" give "a/x".
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

// Owns one open descriptor per directory, at the directory's own index. Copying is deleted because
// a second owner would close the same descriptors again.
class DirectoryFds {
public:
    explicit DirectoryFds(const std::vector<PlanDirectory> &directories)
    {
        // A failed open still stores its -1, which keeps the later descriptors aligned with their
        // directories; users have to test for it.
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
    // "./a" and "x" give "a/x". The size test keeps a bare "./" from shrinking to an empty
    // directory, which joined would turn into the root.
    if (directory.rfind("./", 0) == 0 && directory.size() > 2)
        return joined(directory.substr(2), name);
    return joined(directory, name);
}

std::string CliEntries::fullPathIn(std::size_t row, std::string_view name) const
{
    // Uses the directory as stored: "-x" in "." becomes "./-x", where pathIn gives "-x".
    return joined(directories[directoryOf[row]].path, name);
}

std::string CliEntries::pathOf(std::size_t row) const
{
    return pathIn(row, names[row]);
}

void CliEntries::add(std::string_view name, std::uint32_t directory, std::uint64_t inode)
{
    // The three columns grow together, because one row number has to mean the same entry in each
    // of them.
    names.push_back(name);
    directoryOf.push_back(directory);
    inodes.push_back(inode);
}

void CliEntries::keepRows(const std::vector<std::uint32_t> &rows)
{
    // Built aside, as rows may be a new order and not only a subset; the views into the old names
    // stay valid until the moves at the end. Counters, directories and otherNames are not touched,
    // so a caller whose counters are filled has to renew them.
    CliEntries kept;
    std::size_t bytes = 0;
    for (const std::uint32_t row : rows)
        bytes += names[row].size();
    kept.names.reserve(rows.size(), bytes);
    kept.directoryOf.reserve(rows.size());
    kept.inodes.reserve(rows.size());
    for (const std::uint32_t row : rows)
        kept.add(names[row], directoryOf[row], inodes[row]);
    names = std::move(kept.names);
    directoryOf = std::move(kept.directoryOf);
    inodes = std::move(kept.inodes);
}

CliEntries gatherEntries(const std::vector<std::string> &givenPaths, bool recursive,
                         GivenPaths mode)
{
    // A PATH that fails is noted in problems and the loop goes on, so the result may hold fewer
    // entries than were asked for, or none.
    CliEntries out;
    // byPath saves a second stat for a spelling seen before; byIdentity lets "a", "./a" and a link
    // to a share one index.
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
            // The new index is the size before the push. directories, readWhole and otherNames
            // must each gain an element here, since that index is used in all three. The first
            // spelling is the one kept as the path.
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
        // stat follows links, so a link to a directory expands to what that directory holds. Any
        // other link, even a dangling one, reaches the lstat below and stands for itself.
        if (expand && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            DirectoryListing listing = listDirectory(path, recursive, nullptr, ListingIndex::None);
            // Translates the listing's read numbers to directory indexes. What stays -1
            // (unreadable, gone or already read) has its rows and unlisted names dropped below.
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
                // A directory known so far only through a file in it still has readWhole 0 and
                // takes this read; the file then has two rows until the last pass drops the later
                // one.
                indexOfRead[r] = d;
                out.readWhole[std::size_t(d)] = 1;
            }
            // Names the listing left out still occupy the directory, so they are kept for its
            // snapshot, where a new name can collide with them.
            for (std::size_t k = 0; k < listing.unlisted.size(); ++k) {
                const long d = indexOfRead[listing.unlistedReadOf[k]];
                if (d >= 0)
                    out.otherNames[std::size_t(d)].emplace_back(listing.unlisted[k]);
            }
            // The common case, one directory read before any other entry: its rows become the
            // entries as they are, without a copy.
            if (out.size() == 0 && listing.reads.size() == 1 && indexOfRead[0] >= 0 &&
                listing.directoryRows.empty()) {
                // One read means one directory index for every row. Directory rows rule this path
                // out because their inodes would have to become 0, and the column is moved as it
                // was read.
                out.names = std::move(listing.names);
                out.inodes = std::move(listing.inodes);
                for (std::size_t row = 0; row < out.names.size(); ++row)
                    out.directoryOf.push_back(std::uint32_t(indexOfRead[0]));
                continue;
            }
            // A mask by row, so that the copy below can blank a directory's inode without
            // searching directoryRows.
            std::vector<char> isDirectory(listing.size(), 0);
            for (int row : listing.directoryRows)
                isDirectory[std::size_t(row)] = 1;
            // Sized ahead: the lists do not grow by copying at the peak of the read.
            out.names.reserve(out.size() + listing.size(),
                              out.names.bytesHeld() + listing.names.bytesHeld());
            out.directoryOf.reserve(out.size() + listing.size());
            out.inodes.reserve(out.size() + listing.size());
            NameList::Walker nameOf(listing.names);
            for (std::size_t row = 0; row < listing.size(); ++row) {
                const long d = indexOfRead[listing.readOf[row]];
                if (d >= 0)
                    out.add(nameOf(row), std::uint32_t(d),
                            isDirectory[row] ? 0 : listing.inodes[row]);
            }
            continue;
        }
        if (::lstat(path.c_str(), &st) != 0) {
            out.problems.push_back(given + ": " + std::strerror(errno));
            continue;
        }
        // "a/b" splits into "a" and "b", "/b" into "/" and "b", and a plain "b" belongs to ".".
        const std::size_t slash = path.rfind('/');
        const std::string directory = slash == std::string::npos ? std::string(".")
                                      : slash == 0               ? std::string("/")
                                                                 : path.substr(0, slash);
        const long d = directoryIndex(directory);
        if (d < 0)
            continue;
        // Inode 0, as no read supplied one. A file given before its directory keeps this row, and
        // so the 0, even when the directory is read whole later.
        out.add(slash == std::string::npos ? std::string_view(path)
                                           : std::string_view(path).substr(slash + 1),
                std::uint32_t(d), 0);
    }

    // A directory and a file in it, or a file given twice: keep the first.
    if (paths.size() > 1) {
        const auto nameOf = [&](std::uint32_t row) { return out.names[row]; };
        // Compared by directory index and name, so "a/x" and "./a/x" count as one entry. A single
        // PATH skips this pass, as each directory's rows are taken from one read only.
        RowIndex seen(nameOf, rowsPerDirectory(out.directoryOf, out.directories.size()));
        // The index looks names up by row number, so the rows must stay in place until the pass is
        // over; keepRows comes last.
        std::vector<std::uint32_t> kept;
        kept.reserve(out.size());
        for (std::size_t row = 0; row < out.size(); ++row) {
            if (seen.find(out.directoryOf[row], out.names[row]) >= 0)
                continue;
            seen.insert(std::int32_t(row), out.directoryOf[row], out.names[row]);
            kept.push_back(std::uint32_t(row));
        }
        if (kept.size() != out.size())
            out.keepRows(kept);
    }
    return out;
}

bool filterEntries(CliEntries &entries, const std::string &pattern, std::string &error)
{
    // The entries are changed only after the whole filter has succeeded, so a false return leaves
    // them as they were, with error set.
    NamePattern filter(pattern);
    if (filter.status() != NamePattern::Status::Ok) {
        error = "invalid filter '" + pattern + "': " + filter.errorMessage() + " at offset " +
                std::to_string(filter.errorOffset());
        return false;
    }
    // A runaway pattern ends the filter, as in the window: neither a match nor a miss.
    const NamePattern::Filtered filtered =
        filter.filter(entries.size(), [&](std::size_t row) { return entries.names[row]; });
    if (filtered.tooCostly) {
        error = std::string(filtered.timeRanOut
                                ? "the filter '" + pattern + "' took too long; it had reached: "
                                : "the filter '" + pattern +
                                      "' is too costly for these names; matching gave up at: ") +
                std::string(entries.names[filtered.costlyName]);
        return false;
    }
    std::vector<std::uint32_t> kept;
    for (std::size_t row = 0; row < entries.size(); ++row) {
        if (filtered.mask[row]) {
            kept.push_back(std::uint32_t(row));
            continue;
        }
        // The name is still on disk. A directory read whole is not read again for planning, so
        // without this a new name equal to a dropped one would look free.
        const std::uint32_t d = entries.directoryOf[row];
        if (d < entries.readWhole.size() && entries.readWhole[d])
            entries.otherNames[d].emplace_back(entries.names[row]);
    }
    if (kept.size() != entries.size())
        entries.keepRows(kept);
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
        // The engine is run once on a made-up name before it is asked whether it failed.
        engine.apply("quillet", "/dev/null", 0);
        plan.rejected = engine.failed();
        plan.problem = engine.problem();
        return plan;
    }

    if (!newNamesOf(entries, controlString, plan.newNames, plan.problem, &plan.notes)) {
        // A rejected plan has no rows, so clean() is true for it; rejected has to be looked at
        // first.
        plan.rejected = true;
        return plan;
    }

    return decideNames(entries, std::move(plan), overwrite, forExecution);
}

CliPlan planNames(const CliEntries &entries, const std::vector<std::string> &newNames,
                  bool overwrite, bool forExecution)
{
    CliPlan plan;
    // Names are matched to entries by position alone, so a differing count rejects the plan;
    // problem then keeps its default, as no control string was involved.
    if (newNames.size() != entries.size()) {
        plan.rejected = true;
        return plan;
    }
    std::size_t bytes = 0;
    for (const std::string &name : newNames)
        bytes += name.size();
    plan.newNames.reserve(newNames.size(), bytes);
    for (const std::string &name : newNames)
        plan.newNames.push_back(name);
    return decideNames(entries, std::move(plan), overwrite, forExecution);
}

namespace {

// Expects plan.newNames filled, one per entry. It first chooses how each directory's snapshot gets
// its names, then ties rows to snapshot entries and collects identities, and last lets decideRows
// judge the rows against the snapshots.
CliPlan decideNames(const CliEntries &entries, CliPlan plan, bool overwrite, bool forExecution)
{
    const std::size_t n = entries.size();
    if (forExecution)
        plan.identities.resize(n);
    const DirectoryFds fds(entries.directories);
    const std::size_t directories = entries.directories.size();
    const std::vector<std::size_t> rowsIn = rowsPerDirectory(entries.directoryOf, directories);

    // A directory read whole when the entries were gathered: that read knows every name it
    // held, and the rows' inodes. Where the run covers a good part of another directory, one
    // read of it replaces a lookup per new name; elsewhere only the rows' names are known. The
    // rows' names stay in the entries: the snapshots refer to them.
    enum class Known : std::uint8_t { ReadWhole, ReadNow, RowsOnly };
    std::vector<Known> known(directories, Known::RowsOnly);
    for (std::size_t d = 0; d < directories; ++d) {
        auto snapshot = std::make_unique<DirectorySnapshot>();
        const int fd = fds[d];
        struct stat st {};
        // Reads when the rows are at least an eighth of the estimated entries. With 64 rows, 64 *
        // 8 = 512: a directory of 16384 bytes (16384 / 32 = 512) is read, one of 32768 bytes
        // (1024) is not. Below 64 rows the lookups stay.
        const bool worthReading = fd >= 0 && rowsIn[d] >= 64 && ::fstat(fd, &st) == 0 &&
                                  // About 32 bytes of directory per entry.
                                  rowsIn[d] * 8 >= std::size_t(st.st_size) / 32;
        // The read made while gathering wins over a new one. A failed read may leave some names
        // behind, so the last branch starts again with an empty snapshot.
        if (d < entries.readWhole.size() && entries.readWhole[d])
            known[d] = Known::ReadWhole;
        else if (worthReading && snapshot->read(fd))
            known[d] = Known::ReadNow;
        else
            snapshot = std::make_unique<DirectorySnapshot>();
        if (known[d] != Known::ReadNow) {
            // Only the other names' bytes are summed: the rows' names are borrowed from
            // entries.names and need no room here.
            std::size_t otherBytes = 0;
            for (const std::string &name : entries.otherNames[d])
                otherBytes += name.size();
            snapshot->borrow(entries.names);
            snapshot->reserve(rowsIn[d] + entries.otherNames[d].size(),
                              entries.otherNames[d].size(), otherBytes);
        }
        plan.snapshots.push_back(std::move(snapshot));
    }
    // i serves twice, as the place of the borrowed name in entries.names and as the row number.
    // ReadNow directories are skipped because their read already added these names; they get their
    // rows by lookup below.
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t d = entries.directoryOf[i];
        if (known[d] != Known::ReadNow)
            plan.snapshots[d]
                ->addBorrowed(i, known[d] == Known::ReadWhole ? entries.inodes[i] : 0)
                .row = std::int32_t(i);
    }
    for (std::size_t d = 0; d < directories; ++d) {
        DirectorySnapshot &snapshot = *plan.snapshots[d];
        if (known[d] == Known::ReadWhole)
            for (const std::string &name : entries.otherNames[d])
                snapshot.add(name, 0);
        // Sealed after the last name is in. The flag says whether the names are all the directory
        // held, which is so for ReadWhole but not for RowsOnly.
        if (known[d] != Known::ReadNow)
            snapshot.seal(fds[d], known[d] == Known::ReadWhole);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t d = entries.directoryOf[i];
        if (known[d] == Known::ReadWhole) {
            // The row's own entry, added above under its name and inode: no lookup needed.
            if (forExecution && entries.inodes[i] != 0)
                plan.identities[i] = FileIdentity{plan.snapshots[d]->dev, entries.inodes[i]};
            continue;
        }
        // In a RowsOnly directory the row number was set when the name was added, so a dry run has
        // nothing to gain from the lookup.
        if (known[d] != Known::ReadNow && !forExecution)
            continue;
        DirectorySnapshot &snapshot = *plan.snapshots[d];
        // A name that has vanished since gathering is not found in a fresh read; its row stays
        // untied and its identity unknown.
        if (DirectorySnapshot::Entry *e = snapshot.find(entries.names[i])) {
            e->row = std::int32_t(i);
            if (forExecution && e->ino != 0 &&
                (known[d] != Known::ReadWhole || entries.inodes[i] != 0))
                plan.identities[i] = FileIdentity{snapshot.dev, e->ino};
        }
    }

    // A row's entry once stat had to say who it is: only where no read gave its inode.
    std::unordered_map<std::size_t, FileIdentity> looked;
    // decideRows pulls its data through these callbacks, which refer to entries, plan, fds and
    // looked; all of them have to outlive the call.
    DecisionRows rows;
    rows.count = n;
    rows.directoryOf = [&](std::size_t i) { return entries.directoryOf[i]; };
    rows.name = [&](std::size_t i) { return entries.names[i]; };
    // The int is ignored: a row has one new name, whatever is passed.
    rows.newName = [&](std::size_t i, int) { return plan.newName(i); };
    rows.givenName = [&](std::size_t i) { return plan.newName(i); };
    rows.identity = [&](std::size_t i) {
        const std::uint32_t d = entries.directoryOf[i];
        const DirectorySnapshot &snapshot = *plan.snapshots[d];
        const DirectorySnapshot::Entry *e = snapshot.find(entries.names[i]);
        if (!e)
            return FileIdentity{};
        // An inode from a read answers directly; only entries with 0 go through the cache.
        if (e->ino != 0)
            return snapshot.identity(*e, fds[d], entries.names[i]);
        // try_emplace stores an empty identity before the answer is known, so an unsuccessful
        // answer is remembered too and the row is not asked about twice.
        const auto [at, fresh] = looked.try_emplace(i);
        if (fresh)
            at->second = snapshot.identity(*e, fds[d], entries.names[i]);
        return at->second;
    };
    DecisionPolicy policy;
    policy.overwrite = overwrite;
    plan.rows = decideRows(plan.snapshots, fds.fds, rows, policy);
    return plan;
}

} // namespace
