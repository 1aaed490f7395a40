#include "workflow/core/planexecutor.h"

#include "workflow/core/directoryentries.h"
#include "workflow/core/movedirectory.h"
#include "workflow/core/syscallfaults.h"
#include "workflow/core/workerpool.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using saferename::Outcome;
using saferename::statAt;

FileIdentity identityOf(const struct stat &st)
{
    return FileIdentity{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

FileIdentity identityOf(const saferename::Seen &seen)
{
    return FileIdentity{seen.dev, seen.ino, seen.born};
}

OpenDirectories::~OpenDirectories()
{
    for (int fd : fds)
        if (fd >= 0)
            ::close(fd);
}

bool OpenDirectories::open(const std::vector<PlanDirectory> &directories)
{
    fds.reserve(directories.size());
    for (std::size_t i = 0; i < directories.size(); ++i) {
        const int fd =
            sys::openat(AT_FDCWD, directories[i].path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            failed = i;
            error = errno;
            problem = error == ENOENT || error == ENOTDIR ? StepProblem::DirectoryChanged
                                                          : StepProblem::System;
            return false;
        }
        fds.push_back(fd);
        struct stat st {};
        if (sys::fstat(fd, &st) != 0) {
            failed = i;
            error = errno;
            problem = StepProblem::System;
            return false;
        }
        // Birth time too: an inode number is soon reused once the directory is gone.
        if (directories[i].id.known() &&
            (identityOf(st) != directories[i].id || directoryIdentity(fd) != directories[i].id)) {
            failed = i;
            problem = StepProblem::DirectoryChanged;
            return false;
        }
    }
    return true;
}

namespace {

constexpr std::size_t journalBatch = 4096;

// In a directory with the sticky bit only an entry's owner (or the directory's) may move it:
// when that refused the move, the entry to replace is the one to name, whatever path the
// system gave. Empty otherwise.
std::string ownedByAnother(int dir, const std::string &path, const std::string &name,
                           const Outcome &outcome)
{
    struct stat folder {};
    struct stat entry {};
    if ((outcome.error == EPERM || outcome.error == EACCES) && ::fstat(dir, &folder) == 0 &&
        (folder.st_mode & S_ISVTX) && folder.st_uid != ::geteuid() && statAt(dir, name, entry) &&
        entry.st_uid != ::geteuid())
        return path + ": belongs to another user, and in this directory only its owner may move "
                      "or replace it";
    return {};
}

// Who each move's entry is: the plan's identity, with the birth time the first check of the
// move saw where the plan had none, and refused when born after its directory was read.
class Identities {
public:
    explicit Identities(const RenamePlan &plan) : plan(plan), learned(plan.moves.size()) {}

    bool holds(int fd, std::size_t directory, const std::string &name, std::size_t move,
               const FileIdentity &planned) const
    {
        saferename::Seen seen;
        return saferename::seenAt(fd, name, seen) &&
               matches(identityOf(seen), directory, move, planned);
    }
    // The same, on the renaming thread: the first match tells the move's birth time.
    bool check(int fd, std::size_t directory, const std::string &name, std::size_t move,
               const FileIdentity &planned)
    {
        saferename::Seen seen;
        if (!saferename::seenAt(fd, name, seen))
            return false;
        const FileIdentity id = identityOf(seen);
        if (!matches(id, directory, move, planned))
            return false;
        if (move < learned.size() && learned[move] == 0)
            learned[move] = id.born;
        return true;
    }
    // By move, as the checks before the renames saw them; 0 for a move never checked.
    const std::vector<std::int64_t> &births() const { return learned; }

private:
    bool matches(const FileIdentity &id, std::size_t directory, std::size_t move,
                 const FileIdentity &planned) const
    {
        FileIdentity wanted = planned;
        if (wanted.born == 0 && move < learned.size())
            wanted.born = learned[move];
        const std::int64_t readAt = plan.directories[directory].readAt;
        return id == wanted && !(readAt != 0 && id.born > readAt);
    }

    const RenamePlan &plan;
    std::vector<std::int64_t> learned;
};

// In a long plan a second thread does the checks after the plain moves (one rename, a unit
// of its own): it looks at each entry under its new name just after its rename, while this
// thread renames on. A rename in a large directory costs a lookup per check, so these leave
// the renames' path; the check before a rename stays just before it, on this thread. A check
// after that fails ends the run at that step. With nothing to check the thread sleeps until
// `lead` / 2 more steps are done, so that waking it costs one system call per batch of a few
// hundred steps, not per step: each wake costs the renaming thread a system call and the other
// thread a switch. Woken that seldom it pays on two cores too; on one it would only take turns
// with the renames. When the thread falls `maxLag` steps behind (a busy machine gives it no
// core), the renames wait for it, so a failed check still ends the run a bounded number of
// steps later, at its step.
class Checker {
public:
    static constexpr std::size_t minimumSteps = 256;
    static constexpr std::size_t lead = 512;
    static constexpr std::size_t maxLag = 8 * lead;
    static constexpr unsigned minimumCores = 2;

    static bool wanted(const RenamePlan &plan)
    {
        namespace hooks = saferename::hooks;
        // Tests that stand in for system calls with these expect them in one thread, in order.
        // Faults planted through the seam want the thread on whatever the machine.
        return plan.steps.size() >= minimumSteps && !hooks::statat && !hooks::beforeRename &&
               !hooks::renameat2 && !hooks::linkat &&
               (WorkerPool::usableCores() >= minimumCores || SyscallFaults::active());
    }

    Checker(const RenamePlan &plan, const OpenDirectories &dirs, const Identities &identities)
        : plan(plan), dirs(dirs), identities(identities), count(plan.steps.size()), after(count, 0)
    {
        plain.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const PlanStep &s = plan.steps[i];
            plain[i] = s.kind == PlanStep::Kind::Rename && !s.replace && s.unitEnd &&
                       (i == 0 || plan.steps[i - 1].unitEnd);
        }
        worker = std::thread([this] { work(); });
    }
    ~Checker() { finish(); }

    bool isPlain(std::size_t i) const { return plain[i] != 0; }
    // Step i is done; checkAfter: the new name is still to be checked.
    void done(std::size_t i, bool checkAfter)
    {
        after[i] = checkAfter;
        doneUpTo.store(i + 1, std::memory_order_seq_cst);
        std::size_t due = wakeAt.load(std::memory_order_seq_cst);
        // Only one call wakes it for each time it sleeps.
        if (i + 1 >= due && wakeAt.compare_exchange_strong(due, never))
            wake();
        if (i + 1 - checkedUpTo.load(std::memory_order_acquire) > maxLag)
            waitForChecks(i + 1 - maxLag / 2);
    }
    long failedStep() const { return failed.load(std::memory_order_acquire); }
    // Waits for every check of the steps done.
    void finish()
    {
        if (!worker.joinable())
            return;
        quit.store(true, std::memory_order_seq_cst);
        wake();
        worker.join();
    }

private:
    void work()
    {
        std::size_t next = 0;
        for (;;) {
            const bool last = quit.load(std::memory_order_acquire);
            bool worked = false;
            for (const std::size_t end = doneUpTo.load(std::memory_order_acquire);
                 next < end && failed.load(std::memory_order_relaxed) < 0; ++next) {
                const PlanStep &s = plan.steps[next];
                if (after[next] &&
                    !identities.holds(dirs.fd(s.directory), s.directory, s.to, s.move, s.entry))
                    failed.store(long(next), std::memory_order_release);
                worked = true;
            }
            checkedUpTo.store(next, std::memory_order_seq_cst);
            if (renamesWait.load(std::memory_order_seq_cst))
                wake(caughtUp);
            if (last)
                return;
            if (!worked)
                sleepUntil(next + lead / 2);
        }
    }

    static constexpr std::size_t never = std::numeric_limits<std::size_t>::max();

    // Sleeps until the renames are done up to step `until`, or the run ends. The other thread
    // stores its progress before it reads wakeAt, this one wakeAt before it reads the
    // progress, so one of the two sees the other's store.
    void sleepUntil(std::size_t until)
    {
        const auto due = [&] {
            return quit.load(std::memory_order_seq_cst) ||
                   doneUpTo.load(std::memory_order_seq_cst) >= until;
        };
        std::unique_lock<std::mutex> lock(mutex);
        wakeAt.store(until, std::memory_order_seq_cst);
        wakeUp.wait(lock, due);
        wakeAt.store(never, std::memory_order_relaxed);
    }
    // The renaming thread, until the checks are done up to step `until` or one failed. It
    // says it waits before it reads the checks' progress, the other thread stores its progress
    // before it reads that, so one of the two sees the other's store.
    void waitForChecks(std::size_t until)
    {
        const auto due = [&] {
            return checkedUpTo.load(std::memory_order_seq_cst) >= until ||
                   failed.load(std::memory_order_seq_cst) >= 0;
        };
        std::unique_lock<std::mutex> lock(mutex);
        renamesWait.store(true, std::memory_order_seq_cst);
        caughtUp.wait(lock, due);
        renamesWait.store(false, std::memory_order_relaxed);
    }
    // Taking the lock once means the sleeper is either waiting already or has yet to look at
    // the progress; the notice goes out after, so that it wakes to a free lock.
    void wake(std::condition_variable &sleeper)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
        }
        sleeper.notify_one();
    }
    void wake() { wake(wakeUp); }

    const RenamePlan &plan;
    const OpenDirectories &dirs;
    const Identities &identities;
    const std::size_t count;
    std::vector<char> after;
    std::vector<char> plain;
    std::atomic<std::size_t> doneUpTo{0};
    std::atomic<long> failed{-1};
    std::atomic<bool> quit{false};
    std::atomic<std::size_t> wakeAt{never};
    std::atomic<std::size_t> checkedUpTo{0};
    std::atomic<bool> renamesWait{false};
    std::mutex mutex;
    std::condition_variable wakeUp;
    std::condition_variable caughtUp;
    std::thread worker;
};

class Executor {
public:
    Executor(const RenamePlan &plan, const OpenDirectories &dirs, const ExecutionControl &control)
        : plan(plan), dirs(dirs), control(control), identities(plan)
    {
    }

    ExecutionResult run()
    {
        if (Checker::wanted(plan))
            checker = std::make_unique<Checker>(plan, dirs, identities);
        std::size_t unitStart = 0;
        for (std::size_t i = 0; i < plan.steps.size(); ++i) {
            const PlanStep &step = plan.steps[i];
            current = i;
            checkAfter = false;
            if (!carryOut(step, checker && checker->isPlain(i))) {
                result.end = ExecutionResult::End::Failed;
                result.failedStep = i;
                rollBack(unitStart, i);
                break;
            }
            if (checker)
                checker->done(i, checkAfter);
            result.stepsDone = i + 1;
            if (step.moveDone) {
                result.movesDone += step.kind == PlanStep::Kind::Exchange ? 2 : 1;
                if (control.movesDone)
                    control.movesDone->store(result.movesDone, std::memory_order_relaxed);
            }
            if (step.unitEnd) {
                unitStart = i + 1;
                if (journalLost && i + 1 < plan.steps.size()) {
                    notRecorded();
                    result.end = ExecutionResult::End::Failed;
                    result.failedStep = i + 1;
                    break;
                }
                if (checker && checker->failedStep() >= 0)
                    break;
                if (control.journal && result.stepsDone - journalled >= journalBatch) {
                    journalled = result.stepsDone;
                    if (!control.journal->stepsDone(journalled) && i + 1 < plan.steps.size()) {
                        notRecorded();
                        result.end = ExecutionResult::End::Failed;
                        result.failedStep = i + 1;
                        break;
                    }
                }
                if (control.stop && control.stop->load(std::memory_order_relaxed) &&
                    i + 1 < plan.steps.size()) {
                    result.end = ExecutionResult::End::Stopped;
                    break;
                }
            }
        }
        if (checker) {
            checker->finish();
            const long late = checker->failedStep();
            if (late >= 0 && (result.end != ExecutionResult::End::Failed ||
                              std::size_t(late) < result.failedStep)) {
                const PlanStep &step = plan.steps[std::size_t(late)];
                ExecutionResult failed;
                failed.end = ExecutionResult::End::Failed;
                failed.stepsDone = result.stepsDone;
                failed.movesDone = result.movesDone;
                result = std::move(failed);
                result.failedStep = std::size_t(late);
                wrongMove(dirs.fd(step.directory), step, step.from, step.to);
            }
        }
        if (control.journal) {
            control.journal->births(identities.births());
            control.journal->finish(result.stepsDone,
                                    result.end == ExecutionResult::End::Completed);
        }
        return result;
    }

private:
    bool fail(StepProblem problem, Outcome outcome = {})
    {
        result.problem = problem;
        result.outcome = std::move(outcome);
        return false;
    }

    // Whether name holds the entry of the step's move (other: the entry at its target).
    bool holds(const PlanStep &step, const std::string &name, bool other = false)
    {
        return identities.check(dirs.fd(step.directory), step.directory, name,
                                other ? step.other : step.move,
                                other ? plan.moves[step.other].entry : step.entry);
    }
    bool holdsIdentity(int fd, const std::string &name, const FileIdentity &id) const
    {
        saferename::Seen seen;
        return saferename::seenAt(fd, name, seen) && identityOf(seen) == id;
    }
    bool gone(int fd, const std::string &name) const
    {
        struct stat st {};
        return !statAt(fd, name, st) && errno == ENOENT;
    }

    // The listed entry is not under `to` after a rename that reported success: either
    // nothing moved, or an entry that took its old name just before moved in its place. That
    // one goes back, never over anything, and the run says where it is.
    bool wrongMove(int fd, const PlanStep &step, const std::string &from, const std::string &to)
    {
        saferename::Seen seen;
        if (holds(step, from) || !saferename::seenAt(fd, to, seen))
            return fail(StepProblem::NotMoved);
        const FileIdentity intruder = identityOf(seen);
        result.swappedIn = to;
        result.putBack = false;
        if (saferename::renameNoReplace(fd, to, from) && holdsIdentity(fd, from, intruder)) {
            result.swappedIn = from;
            result.putBack = true;
        }
        return fail(StepProblem::SwappedIn);
    }

    // Undo and recovery: both names hold the entry as two links of it, and the directory
    // lists both (a file system that folds case finds one entry under two spellings).
    bool secondLink(int fd, const PlanStep &step, const std::string &from, const std::string &to)
    {
        saferename::Seen seen;
        if (!control.secondLinks || !saferename::seenAt(fd, to, seen) || seen.directory ||
            seen.links < 2 || !holds(step, to))
            return false;
        bool fromListed = false, toListed = false;
        if (!readDirectoryEntries(fd,
                                  [&](const DirectoryEntry &e) {
                                      fromListed |= e.name == from;
                                      toListed |= e.name == to;
                                  }) ||
            !fromListed || !toListed || !holds(step, from))
            return false;
        return sys::unlinkat(fd, from.c_str(), 0) == 0 && holds(step, to) && gone(fd, from);
    }

    // One rename onto a free name, checked just before and after. With the checker, a rename
    // that the kernel did without replacing leaves its check after to the other thread.
    bool renameChecked(const PlanStep &step, const std::string &from, const std::string &to,
                       bool deferAfter = false)
    {
        const int fd = dirs.fd(step.directory);
        if (!holds(step, from))
            return fail(StepProblem::EntryChanged);
        Outcome outcome = saferename::renameNoReplace(fd, from, to);
        if (!outcome)
            return outcome.error == EEXIST && secondLink(fd, step, from, to)
                       ? true
                       : fail(StepProblem::System, std::move(outcome));
        if (deferAfter && outcome.atomicNoReplace) {
            checkAfter = true;
            return true;
        }
        if (!holds(step, to))
            return wrongMove(fd, step, from, to);
        if (!outcome.atomicNoReplace && !gone(fd, from))
            return fail(StepProblem::NotMoved);
        return true;
    }

    std::string pathOf(const PlanStep &step) const
    {
        return plan.directories[step.directory].path + '/' + step.to;
    }

    bool notRecorded()
    {
        result.journalError = control.journal->error();
        return fail(StepProblem::NotRecorded);
    }

    bool noTrash(std::string why)
    {
        result.trashError = std::move(why);
        return fail(StepProblem::NoTrash);
    }

    // The trash for a directory's replaced entries, looked up once per run.
    const trash::Place *trashFor(std::size_t directory)
    {
        if (places.empty())
            places.resize(plan.directories.size());
        Place &p = places[directory];
        if (!p.looked) {
            p.looked = true;
            struct stat st {};
            if (sys::fstat(dirs.fd(directory), &st) != 0)
                p.error = plan.directories[directory].path + ": " + std::strerror(errno);
            else
                p.ok = trash::find(plan.directories[directory].path, std::uint64_t(st.st_dev),
                                   p.place, p.error);
        }
        return p.ok ? &p.place : nullptr;
    }

    // After an exchange the two names should hold the two entries swapped. When one did not
    // (another entry took a name just before), the exchange is made again, which puts every
    // entry back where it was, and the run says which name held the wrong one.
    bool exchangedChecked(const PlanStep &step, const FileIdentity &displaced)
    {
        const int fd = dirs.fd(step.directory);
        const bool entryMoved = holds(step, step.to);
        const bool otherMoved = step.kind == PlanStep::Kind::Exchange
                                    ? holds(step, step.from, true)
                                    : holdsIdentity(fd, step.from, displaced);
        if (entryMoved && otherMoved)
            return true;
        result.putBack = bool(saferename::exchange(fd, step.from, step.to));
        // The wrong one came from `from` when the listed entry is not at `to`.
        result.swappedIn = entryMoved == result.putBack ? step.to : step.from;
        return fail(StepProblem::SwappedIn);
    }

    // Onto a taken name: the name changes hands in one exchange, then the displaced entry
    // goes to the trash; without the exchange, the trash takes it first. Its content is
    // somewhere at every moment, and no trash means no replacement.
    bool replaceChecked(const PlanStep &step)
    {
        const int fd = dirs.fd(step.directory);
        if (!holds(step, step.from))
            return fail(StepProblem::EntryChanged);
        saferename::Seen seen;
        if (!saferename::seenAt(fd, step.to, seen)) {
            if (errno != ENOENT)
                return fail(StepProblem::System, Outcome{errno, step.to});
            return renameChecked(step, step.from, step.to); // gone meanwhile
        }
        const FileIdentity displaced = identityOf(seen);
        if (holds(step, step.to))
            return fail(StepProblem::SameFile); // rename(2) would succeed and do nothing
        const trash::Place *place = trashFor(step.directory);
        if (!place)
            return noTrash(places[step.directory].error);
        trash::Entry trashed;
        trashed.entry = displaced;
        std::string error;
        const auto record = [&](const trash::Entry &e) {
            return !control.journal ||
                   control.journal->willTrash(current, step.directory, step.to, e);
        };
        switch (trash::reserve(*place, step.to, trashed, error, record)) {
        case trash::Reserved::Done:
            break;
        case trash::Reserved::NoTrash:
            return noTrash(error);
        case trash::Reserved::NotRecorded:
            return notRecorded();
        }

        Outcome swapped = saferename::exchange(fd, step.from, step.to);
        if (swapped) {
            if (!exchangedChecked(step, displaced)) {
                trash::release(trashed);
                return false;
            }
            const Outcome in = trash::moveIn(fd, step.from, trashed);
            if (!in) {
                saferename::exchange(fd, step.from, step.to); // both back where they were
                trash::release(trashed);
                return noTrash(saferename::describe(in));
            }
        } else if (swapped.error == EINVAL || swapped.error == ENOSYS) {
            const Outcome in = trash::moveIn(fd, step.to, trashed);
            if (!in) {
                trash::release(trashed);
                const std::string why = ownedByAnother(fd, pathOf(step), step.to, in);
                return noTrash(why.empty() ? saferename::describe(in) : why);
            }
            if (!renameChecked(step, step.from, step.to)) {
                Outcome back;
                // Should this fail too, the entry stays in the trash with its .trashinfo.
                trash::restore(trashed, fd, step.to, back);
                return false;
            }
        } else {
            trash::release(trashed);
            const std::string why = ownedByAnother(fd, pathOf(step), step.to, swapped);
            if (!why.empty())
                return noTrash(why);
            return fail(StepProblem::System, std::move(swapped));
        }
        // Unrecorded, it is still found (the intent says where it went); the run stops at the
        // end of this unit.
        if (control.journal && !control.journal->trashed(current, step.directory, step.to, trashed))
            journalLost = true;
        return true;
    }

    bool carryOut(const PlanStep &step, bool plainWithChecker)
    {
        const int fd = dirs.fd(step.directory);
        if (step.kind == PlanStep::Kind::Rename)
            return step.replace ? replaceChecked(step)
                                : renameChecked(step, step.from, step.to, plainWithChecker);

        if (!holds(step, step.from) || !holds(step, step.to, true))
            return fail(StepProblem::EntryChanged);
        Outcome outcome = saferename::exchange(fd, step.from, step.to);
        if (!outcome) {
            if (outcome.error != EINVAL && outcome.error != ENOSYS)
                return fail(StepProblem::System, std::move(outcome));
            // No exchange on this file system: through the temporary name, undone on failure.
            const std::string &temporary = plan.moves[step.move].temporaryName;
            if (!renameChecked(step, step.from, temporary))
                return false;
            PlanStep second = step;
            std::swap(second.move, second.other);
            second.entry = plan.moves[second.move].entry;
            if (!renameChecked(second, step.to, step.from)) {
                undo(step, temporary, step.from);
                return false;
            }
            if (!renameChecked(step, temporary, step.to)) {
                if (undo(second, step.from, step.to))
                    undo(step, temporary, step.from);
                return false;
            }
            return true;
        }
        return exchangedChecked(step, {});
    }

    // Moves an entry back where it was, never over anything.
    bool undo(const PlanStep &step, const std::string &at, const std::string &to)
    {
        return holds(step, at) && saferename::renameNoReplace(dirs.fd(step.directory), at, to) &&
               holds(step, to);
    }

    // A failed step inside a unit (a cycle) puts the unit's done steps back, last first, so
    // that no entry stays under a temporary name.
    void rollBack(std::size_t unitStart, std::size_t failed)
    {
        for (std::size_t i = failed; i-- > unitStart;) {
            const PlanStep &step = plan.steps[i];
            if (step.kind == PlanStep::Kind::Exchange)
                continue; // never inside a unit with other steps
            if (!undo(step, step.to, step.from))
                break;
            result.stepsDone = i;
            if (step.moveDone)
                --result.movesDone;
        }
        // Where a temporary name still holds an entry of the run, say which: one that was
        // there before the run is not it.
        for (std::size_t i = unitStart; i <= failed && i < plan.steps.size(); ++i) {
            const PlanStep &step = plan.steps[i];
            for (const std::string *name : {&step.from, &step.to})
                if (name->rfind(".quillet-", 0) == 0 && holds(step, *name))
                    result.leftAt = *name;
        }
    }

    const RenamePlan &plan;
    const OpenDirectories &dirs;
    const ExecutionControl &control;
    Identities identities;
    ExecutionResult result;
    std::size_t journalled = 0;
    bool journalLost = false; // the journal failed to record a finished step
    std::size_t current = 0;
    struct Place {
        bool looked = false;
        bool ok = false;
        trash::Place place;
        std::string error;
    };
    std::vector<Place> places;
    std::unique_ptr<Checker> checker;
    bool checkAfter = false; // the step just done leaves its after-check to the checker
};

} // namespace

ExecutionResult executePlan(const RenamePlan &plan, const OpenDirectories &dirs,
                            const ExecutionControl &control)
{
    return Executor(plan, dirs, control).run();
}
