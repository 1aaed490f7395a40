// The journal's undo and finish: where each entry of a run is now, and the plan that puts it
// back (or on). The database itself is in journal.cpp.
#include "workflow/core/journal.h"
#include "workflow/core/movedirectory.h"

#include "workflow/core/decision.h"
#include "workflow/core/runlock.h"
#include "workflow/core/saferename.h"
#include "workflow/core/workerpool.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace {

std::string joined(const std::string &directory, const std::string &name)
{
    return directory + '/' + name;
}

// A descriptor of the directory when it is still the one the run worked in; -1 otherwise.
int openChecked(const PlanDirectory &directory)
{
    const int fd = ::open(directory.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (directory.id.known() && directoryIdentity(fd) != directory.id) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct Descriptors {
    std::vector<int> fds;
    explicit Descriptors(const std::vector<PlanDirectory> &directories)
    {
        for (const PlanDirectory &d : directories)
            fds.push_back(openChecked(d));
    }
    ~Descriptors()
    {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
};

// Whether a name holds the entry: its device and inode number, and its birth time where both
// are known. Reborn: only the birth time differs, a file made since got the freed number.
enum class Match : std::uint8_t { No, Yes, Reborn };

Match matchOf(const FileIdentity &seen, const FileIdentity &id)
{
    if (seen.dev != id.dev || seen.ino != id.ino)
        return Match::No;
    return seen == id ? Match::Yes : Match::Reborn;
}

Match matchAt(int fd, const std::string &name, const FileIdentity &id)
{
    saferename::Seen seen;
    return !name.empty() && saferename::seenAt(fd, name, seen) ? matchOf(identityOf(seen), id)
                                                               : Match::No;
}

bool holds(int fd, const std::string &name, const FileIdentity &id)
{
    return matchAt(fd, name, id) == Match::Yes;
}

// Job(i) for i in [0, n): over the pool in slices when the run is long, each a lookup or two
// on disk that waits for the file system, not for the others. Tests that stand in for system
// calls expect them in one thread, in order.
bool overPool(std::size_t n)
{
    constexpr std::size_t minimum = 4096;
    return n >= minimum && !saferename::hooks::statat && WorkerPool::shared().size() >= 2;
}

void eachMove(std::size_t n, const std::function<void(std::size_t)> &job)
{
    WorkerPool &pool = WorkerPool::shared();
    if (!overPool(n)) {
        for (std::size_t i = 0; i < n; ++i)
            job(i);
        return;
    }
    const std::size_t slices = pool.size() * 4;
    pool.run(slices, [&](std::size_t slice) {
        for (std::size_t i = n * slice / slices, end = n * (slice + 1) / slices; i < end; ++i)
            job(i);
    });
}

// Where a run's entry is now, as the first look of an undo or finish finds it.
enum class Found : std::uint8_t {
    Excluded,
    NoDirectory,
    Source,
    Temporary,
    Target,
    Changed,
    Reborn, // a file born since holds one of its names under its inode number
};

// Bytes of a directory's own size one entry of the run may stand for before one read of the
// whole directory costs more than looking its names up one by one (a few dozen entries).
constexpr std::uint64_t readBytesPerMove = 1024;

// Where the run's entries are most of a directory, one read of it answers every first look
// and every question of whether a name is free; elsewhere each name is looked up on disk.
// Either way the executor looks at each entry again just before it moves it, birth time and
// all; a read gives no birth times, so only with checkBirths is an entry it found looked at
// again here.
class Lookups {
public:
    Lookups(const std::vector<PlanDirectory> &directories, const std::vector<std::size_t> &moves,
            bool checkBirths)
        : dirs(directories), read(directories.size()), checkBirths(checkBirths)
    {
        for (std::size_t d = 0; d < directories.size(); ++d) {
            struct stat st {};
            const int fd = dirs.fds[d];
            if (fd < 0 || moves[d] == 0 || ::fstat(fd, &st) != 0 ||
                std::uint64_t(st.st_size) > moves[d] * readBytesPerMove)
                continue;
            auto snapshot = std::make_unique<DirectorySnapshot>();
            if (snapshot->read(fd))
                read[d] = std::move(snapshot);
        }
    }

    int fd(std::size_t d) const { return dirs.fds[d]; }
    bool wasRead(std::size_t d) const { return read[d] != nullptr; }
    // Whether name holds the entry; where the directory was read, listed tells under which of
    // its names (null when only a lookup on disk found it).
    Match holds(std::size_t d, const std::string &name, const FileIdentity &id,
                DirectorySnapshot::Entry *&listed)
    {
        DirectorySnapshot *snapshot = read[d].get();
        listed = nullptr;
        if (!snapshot || name.empty())
            return matchAt(fd(d), name, id);
        if (DirectorySnapshot::Entry *e = snapshot->find(name)) {
            listed = e;
            const Match found = matchOf(snapshot->identity(*e, fd(d), name), id);
            return found == Match::Yes && checkBirths && id.born != 0 ? matchAt(fd(d), name, id)
                                                                      : found;
        }
        // Under another spelling, where the file system folds case.
        return snapshot->mayHoldOthers() ? matchAt(fd(d), name, id) : Match::No;
    }
    // The directory's read, to tell who holds a name: null where it was not read.
    std::unique_ptr<DirectorySnapshot> takeRead(std::size_t d) { return std::move(read[d]); }

private:
    Descriptors dirs;
    std::vector<std::unique_ptr<DirectorySnapshot>> read;
    const bool checkBirths;
};
} // namespace

// A replacement recorded before it began and never confirmed stopped somewhere between its
// info file and the trash: each state is finished, or the info file goes when nothing moved.
void Journal::settleTrash(std::int64_t id, const Loaded &loaded)
{
    std::vector<Trashed> rows = trashedOf(id);
    Descriptors dirs(loaded.directories);
    for (const Trashed &row : rows) {
        if (!row.intended || row.directory >= dirs.fds.size() || dirs.fds[row.directory] < 0)
            continue;
        const int fd = dirs.fds[row.directory];
        if (trash::isIn(row.entry)) { // in the trash, not confirmed
            markTrashed(id, row.step, true);
            continue;
        }
        // Exchanged, not yet in the trash: the replaced entry holds the name the moving one
        // left (its old or its temporary name).
        const std::string *left = nullptr;
        for (const Move &m : loaded.moves)
            if (m.directory == row.directory && m.newName == row.name)
                for (const std::string *name : {&m.oldName, &m.temporaryName})
                    if (holds(fd, *name, row.entry.entry))
                        left = name;
        if (left) {
            if (trash::moveIn(fd, *left, row.entry))
                markTrashed(id, row.step, true);
            continue;
        }
        // Nothing moved: the info file, if it was made, stands for no entry in the trash.
        if (trash::releaseUnused(row.entry, row.name))
            markTrashed(id, row.step, false);
    }
}

void Journal::restoreTrashed(std::int64_t id, const Loaded &loaded, JournalResult &result)
{
    const std::vector<Trashed> rows = trashedOf(id);
    if (rows.empty())
        return;
    Descriptors dirs(loaded.directories);
    for (const Trashed &row : rows) {
        JournalProblem problem;
        problem.path = row.entry.filesPath;
        if (row.directory >= dirs.fds.size() || dirs.fds[row.directory] < 0) {
            if (row.directory < loaded.directories.size())
                problem.targetPath = joined(loaded.directories[row.directory].path, row.name);
            problem.reason = JournalProblem::Reason::DirectoryChanged;
            result.problems.push_back(std::move(problem));
            continue;
        }
        problem.targetPath = joined(loaded.directories[row.directory].path, row.name);
        saferename::Outcome outcome;
        switch (trash::restore(row.entry, dirs.fds[row.directory], row.name, outcome)) {
        case trash::Restore::Done:
            ++result.moved;
            markRestored(id, row.step);
            continue;
        case trash::Restore::Changed:
            // Back already, by an undo whose record of it failed.
            if (holds(dirs.fds[row.directory], row.name, row.entry.entry)) {
                ++result.alreadyThere;
                markRestored(id, row.step);
                continue;
            }
            problem.reason = JournalProblem::Reason::Changed;
            break;
        case trash::Restore::Failed:
            problem.reason = outcome.error == EEXIST ? JournalProblem::Reason::NameTaken
                                                     : JournalProblem::Reason::Failed;
            problem.detail = std::strerror(outcome.error);
            break;
        }
        result.problems.push_back(std::move(problem));
    }
}

JournalCounts Journal::inspect(std::int64_t id)
{
    JournalCounts counts;
    Loaded loaded;
    if (!isOpen() || !load(id, loaded, true))
        return counts;
    std::vector<std::size_t> movesIn(loaded.directories.size(), 0);
    for (const Move &m : loaded.moves)
        ++movesIn[m.directory];
    // Only counts: an entry born since under a freed inode number may count as at its name.
    Lookups look(loaded.directories, movesIn, false);
    DirectorySnapshot::Entry *listed = nullptr;
    const auto at = [&](const Move &m, const std::string &name) {
        return look.holds(m.directory, name, m.entry, listed) == Match::Yes;
    };
    for (const Move &m : loaded.moves) {
        if (look.fd(m.directory) < 0)
            ++counts.elsewhere;
        else if (at(m, m.newName))
            ++counts.atNew;
        else if (at(m, m.temporaryName))
            ++counts.atTemporary;
        else if (at(m, m.oldName))
            ++counts.atOld;
        else
            ++counts.elsewhere;
    }
    return counts;
}

JournalPlan Journal::planFor(const Loaded &loaded, bool forward, const std::vector<char> &excluded,
                             const std::vector<JournalProblem> &excludedWhy, bool checkBirths)
{
    JournalPlan out;
    const std::size_t directoryCount = loaded.directories.size();
    std::vector<std::size_t> movesIn(directoryCount, 0);
    for (std::size_t i = 0; i < loaded.moves.size(); ++i)
        if (!excluded[i])
            ++movesIn[loaded.moves[i].directory];
    Lookups look(loaded.directories, movesIn, checkBirths);
    struct Candidate {
        std::size_t move;
        const std::string *current;
        bool viaTemporary = false;
        long blockedBy = -1;
        bool dropped = false;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(loaded.moves.size());
    const auto problem = [&](const Move &m, const std::string &at, JournalProblem::Reason why) {
        const std::string &dir = loaded.directories[m.directory].path;
        JournalProblem p;
        p.path = joined(dir, at);
        p.targetPath = joined(dir, forward ? m.newName : m.oldName);
        p.reason = why;
        out.problems.push_back(std::move(p));
    };

    std::vector<Found> found(loaded.moves.size(), Found::Excluded);
    std::vector<DirectorySnapshot::Entry *> listed(loaded.moves.size(), nullptr);
    // Where a Reborn was found.
    std::vector<const std::string *> rebornAt(loaded.moves.size(), nullptr);
    eachMove(loaded.moves.size(), [&](std::size_t i) {
        const Move &m = loaded.moves[i];
        DirectorySnapshot::Entry *&at = listed[i];
        const auto seek = [&](const std::string &name, Found as) {
            switch (look.holds(m.directory, name, m.entry, at)) {
            case Match::No:
                return false;
            case Match::Yes:
                found[i] = as;
                return true;
            case Match::Reborn:
                found[i] = Found::Reborn;
                rebornAt[i] = &name;
                return true;
            }
            return false;
        };
        if (excluded[i])
            found[i] = Found::Excluded;
        else if (look.fd(m.directory) < 0)
            found[i] = Found::NoDirectory;
        else if (!seek(forward ? m.oldName : m.newName, Found::Source) &&
                 !seek(m.temporaryName, Found::Temporary) &&
                 !seek(forward ? m.newName : m.oldName, Found::Target))
            found[i] = Found::Changed;
    });
    for (std::size_t i = 0; i < loaded.moves.size(); ++i) {
        const Move &m = loaded.moves[i];
        const std::string &expected = forward ? m.oldName : m.newName;
        Candidate c{i, nullptr};
        switch (found[i]) {
        case Found::Excluded:
            out.problems.push_back(excludedWhy[i]);
            continue;
        case Found::NoDirectory:
            problem(m, expected, JournalProblem::Reason::DirectoryChanged);
            continue;
        case Found::Source:
            c.current = &expected;
            c.viaTemporary = m.viaTemporary;
            break;
        case Found::Temporary:
            c.current = &m.temporaryName;
            break;
        case Found::Target:
            ++out.alreadyThere;
            continue;
        case Found::Changed:
            problem(m, expected, JournalProblem::Reason::Changed);
            continue;
        case Found::Reborn:
            problem(m, *rebornAt[i], JournalProblem::Reason::Replaced);
            continue;
        }
        candidates.push_back(c);
    }

    // Who waits for whom, by the rule the run decides with: each directory's snapshot is its
    // read, or the names the candidates are under now; a name held by anything else stays
    // taken.
    // A read that does not list a candidate under the name it was found by (a file system that
    // folds case) gives way to the candidates' names.
    enum class Kept : std::uint8_t { None, Read, Built };
    std::vector<Kept> kept(directoryCount, Kept::None);
    for (const Candidate &c : candidates) {
        const std::size_t d = loaded.moves[c.move].directory;
        if (kept[d] == Kept::None)
            kept[d] = look.wasRead(d) ? Kept::Read : Kept::Built;
        if (!listed[c.move])
            kept[d] = Kept::Built;
    }
    // With cores to spare, a name the read found free is looked up again over the pool: free
    // still, and the rename's own lookup of it, one at a time, then finds it in the cache.
    const bool lookAgain = overPool(candidates.size()) && WorkerPool::usableCores() >= 3;
    std::vector<std::unique_ptr<DirectorySnapshot>> snapshots(directoryCount);
    for (std::size_t d = 0; d < directoryCount; ++d)
        if (kept[d] == Kept::Read) {
            snapshots[d] = look.takeRead(d);
            snapshots[d]->complete = !lookAgain;
        } else if (kept[d] == Kept::Built) {
            snapshots[d] = std::make_unique<DirectorySnapshot>();
        }
    for (const Candidate &c : candidates) {
        const Move &m = loaded.moves[c.move];
        if (kept[m.directory] == Kept::Built)
            snapshots[m.directory]->add(*c.current, m.entry.ino);
    }
    for (std::size_t d = 0; d < directoryCount; ++d)
        if (kept[d] == Kept::Built)
            snapshots[d]->seal(look.fd(d), false);
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        const Candidate &c = candidates[k];
        const Move &m = loaded.moves[c.move];
        DirectorySnapshot::Entry *e = kept[m.directory] == Kept::Read
                                          ? listed[c.move]
                                          : snapshots[m.directory]->find(*c.current);
        e->row = long(k);
    }
    // Asked only where a name found on disk holds another entry: made then, once.
    std::unordered_map<FileIdentity, long, FileIdentityHash> candidateWith;
    std::once_flag candidatesKnown;
    const RowWithIdentity rowWith = [&](const FileIdentity &id) {
        std::call_once(candidatesKnown, [&] {
            candidateWith.reserve(candidates.size());
            for (std::size_t k = 0; k < candidates.size(); ++k)
                candidateWith.emplace(loaded.moves[candidates[k].move].entry, long(k));
        });
        const auto it = candidateWith.find(id);
        return it == candidateWith.end() ? -1L : it->second;
    };
    eachMove(candidates.size(), [&](std::size_t k) {
        Candidate &c = candidates[k];
        const Move &m = loaded.moves[c.move];
        const std::string &target = forward ? m.newName : m.oldName;
        const NameHolder holder = holderOf(
            *snapshots[m.directory], look.fd(m.directory), long(k), [&] { return m.entry; }, target,
            rowWith);
        switch (holder.kind) {
        case Holder::Free:
            break;
        case Holder::Row:
            c.blockedBy = holder.row;
            break;
        case Holder::Self:
        case Holder::SameFile:
            // Another spelling of its own name, or a second link of it that a rename cut short
            // between link and unlink left there. From its temporary name it goes straight on.
            c.viaTemporary = c.current != &m.temporaryName;
            break;
        case Holder::Outsider:
            c.dropped = true;
            break;
        }
    });
    for (bool again = true; again;) {
        again = false;
        for (Candidate &c : candidates)
            if (!c.dropped && c.blockedBy >= 0 && candidates[size_t(c.blockedBy)].dropped) {
                c.dropped = true;
                again = true;
            }
    }

    // Only directories that are still the run's take part.
    std::vector<long> directoryIndex(directoryCount, -1);
    for (std::size_t d = 0; d < directoryCount; ++d)
        if (look.fd(d) >= 0) {
            directoryIndex[d] = long(out.plan.directories.size());
            out.plan.directories.push_back(loaded.directories[d]);
        }
    out.plan.moves.reserve(candidates.size());
    std::vector<long> planIndex(candidates.size(), -1);
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        const Candidate &c = candidates[k];
        const Move &m = loaded.moves[c.move];
        if (c.dropped) {
            problem(m, *c.current, JournalProblem::Reason::NameTaken);
            continue;
        }
        planIndex[k] = long(out.plan.moves.size());
        PlanMove pm;
        pm.row = int(c.move);
        pm.directory = std::size_t(directoryIndex[m.directory]);
        pm.entry = m.entry;
        pm.oldName = *c.current;
        pm.newName = forward ? m.newName : m.oldName;
        pm.viaTemporary = c.viaTemporary;
        pm.temporaryName = m.temporaryName;
        out.plan.moves.push_back(std::move(pm));
    }
    for (std::size_t k = 0; k < candidates.size(); ++k)
        if (planIndex[k] >= 0 && candidates[k].blockedBy >= 0)
            out.plan.moves[size_t(planIndex[k])].blockedBy =
                planIndex[size_t(candidates[k].blockedBy)];
    // The reversed moves are ordered afresh: a reversed chain runs from its other end, a
    // reversed cycle is a cycle again.
    planSteps(out.plan, newRunToken());
    return out;
}

std::string Journal::stillRunning(long pid)
{
    return "a rename of these files is still running" +
           (pid > 0 ? " (pid " + std::to_string(pid) + ")" : std::string());
}

JournalPlan Journal::undoPlan(std::int64_t id)
{
    Loaded loaded;
    lastError.clear();
    if (!isOpen() || !load(id, loaded, true))
        return {};
    JournalPlan plan = planFor(loaded, false, std::vector<char>(loaded.moves.size(), 0),
                               std::vector<JournalProblem>(loaded.moves.size()), true);
    plan.runningPid = RunLock::holder(folder(), id);
    // What is in the trash; an entry gone from there would be left alone.
    for (const Trashed &row : trashedOf(id)) {
        if (row.directory >= loaded.directories.size())
            continue;
        const std::string target = joined(loaded.directories[row.directory].path, row.name);
        if (trash::isIn(row.entry)) {
            plan.fromTrash.push_back({row.entry.filesPath, target});
        } else if (!row.intended) {
            JournalProblem problem;
            problem.path = row.entry.filesPath;
            problem.targetPath = target;
            plan.problems.push_back(std::move(problem));
        }
    }
    return plan;
}

JournalPlan Journal::finishPlan(std::int64_t id)
{
    Loaded loaded;
    if (!isOpen() || !load(id, loaded, true))
        return {};
    return planFor(loaded, true, std::vector<char>(loaded.moves.size(), 0),
                   std::vector<JournalProblem>(loaded.moves.size()), true);
}

JournalResult Journal::carryOut(std::int64_t id, bool forward)
{
    JournalResult result;
    Loaded loaded;
    if (!isOpen()) {
        result.error = "no journal is open";
        return result;
    }
    lastError.clear();
    if (!load(id, loaded, true)) {
        result.error = lastError.empty() ? "the journal holds no such run" : lastError;
        return result;
    }
    result.runningPid = RunLock::holder(folder(), id);
    if (result.runningPid != 0) {
        result.error = stillRunning(result.runningPid);
        return result;
    }
    // Recorded first: a crash during the undo brings the run up again at the next start.
    if (!forward && !markUndoBegun(id, result.error))
        return result;

    settleTrash(id, loaded);
    // Nothing moves on a journal that cannot tell or record where the replaced entries are.
    if (!lastError.empty()) {
        result.error = lastError;
        return result;
    }
    const std::size_t count = loaded.moves.size();
    std::vector<char> excluded(count, 0);
    std::vector<JournalProblem> why(count);
    // Each failed step takes its entry out and the rest is planned again from the disk.
    for (;;) {
        // The executor looks at each entry's birth time just before its rename.
        JournalPlan p = planFor(loaded, forward, excluded, why, false);
        OpenDirectories dirs;
        if (p.plan.moves.empty() || !dirs.open(p.plan.directories)) {
            result.problems = std::move(p.problems);
            result.alreadyThere = p.alreadyThere;
            if (!p.plan.moves.empty())
                for (const PlanMove &pm : p.plan.moves) {
                    JournalProblem problem;
                    problem.path = joined(p.plan.directories[pm.directory].path, pm.oldName);
                    problem.targetPath = joined(p.plan.directories[pm.directory].path, pm.newName);
                    problem.reason = JournalProblem::Reason::DirectoryChanged;
                    result.problems.push_back(std::move(problem));
                }
            break;
        }
        ExecutionControl control;
        control.secondLinks = true;
        const ExecutionResult r = executePlan(p.plan, dirs, control);
        result.moved += r.movesDone;
        if (r.end != ExecutionResult::End::Failed) {
            result.problems = std::move(p.problems);
            result.alreadyThere = p.alreadyThere + p.plan.moves.size();
            break;
        }
        const PlanStep &step = p.plan.steps[r.failedStep];
        const PlanMove &pm = p.plan.moves[step.move];
        JournalProblem &problem = why[size_t(pm.row)];
        problem.path = joined(p.plan.directories[pm.directory].path, pm.oldName);
        problem.targetPath = joined(p.plan.directories[pm.directory].path, pm.newName);
        problem.reason = r.problem == StepProblem::System ? JournalProblem::Reason::Failed
                                                          : JournalProblem::Reason::Changed;
        if (r.problem == StepProblem::System) {
            problem.reason = r.outcome.error == EEXIST ? JournalProblem::Reason::NameTaken
                                                       : JournalProblem::Reason::Failed;
            problem.detail = std::strerror(r.outcome.error);
        } else if (r.problem == StepProblem::EntryChanged &&
                   matchAt(dirs.fd(pm.directory), pm.oldName, pm.entry) == Match::Reborn) {
            problem.reason = JournalProblem::Reason::Replaced;
        }
        excluded[size_t(pm.row)] = 1;
    }
    // The renamed entries have left the names the trashed ones come back to.
    if (!forward)
        restoreTrashed(id, loaded, result);
    // A record that failed leaves the run as it was, its undo under way: the next start looks
    // at the disk again.
    if (!lastError.empty()) {
        result.error = lastError;
        return result;
    }
    // Undone only when nothing was left alone: a second undo tries those again.
    result.ok = forward ? markFinished(id, result.problems.empty(), result.error)
                        : markUndone(id, result.problems.empty(), result.error);
    return result;
}

JournalResult Journal::undo(std::int64_t id)
{
    return carryOut(id, false);
}

JournalResult Journal::finishRun(std::int64_t id)
{
    return carryOut(id, true);
}
