#include "workflow/core/planexecutor.h"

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
        const int fd = ::open(directories[i].path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            failed = i;
            error = errno;
            problem = error == ENOENT || error == ENOTDIR ? StepProblem::DirectoryChanged
                                                          : StepProblem::System;
            return false;
        }
        fds.push_back(fd);
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            failed = i;
            error = errno;
            problem = StepProblem::System;
            return false;
        }
        if (directories[i].id.known() && identityOf(st) != directories[i].id) {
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

// In a long plan a second thread does the identity checks of the plain moves (one rename,
// a unit of its own): it looks at each entry under its old name shortly before its rename, at
// most `lead` steps ahead, and under its new name just after, while this thread renames. A
// rename in a large directory costs many checks, so the checks leave the renames' path. A
// step whose check has not come in is checked here, as in a short plan; a check after the
// rename that fails ends the run at that step. With nothing to check the thread sleeps until
// half its lead is used up, so that waking it costs one system call per batch, not per step;
// with fewer than three cores the second thread would only take turns with the renames.
class Checker {
public:
    static constexpr std::size_t minimumSteps = 256;
    static constexpr std::size_t lead = 64;
    static constexpr unsigned minimumCores = 3;

    static bool wanted(const RenamePlan &plan)
    {
        namespace hooks = saferename::hooks;
        // Tests that stand in for system calls expect them in one thread, in order.
        return plan.steps.size() >= minimumSteps && !hooks::statat && !hooks::beforeRename &&
               !hooks::renameat2 && !hooks::linkat && WorkerPool::usableCores() >= minimumCores;
    }

    Checker(const RenamePlan &plan, const OpenDirectories &dirs)
        : plan(plan), dirs(dirs), count(plan.steps.size()),
          before(new std::atomic<unsigned char>[count]()), after(count, 0)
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
    // This thread is at step i; true when the entry was seen under its old name just now.
    bool heldBefore(std::size_t i)
    {
        at.store(i, std::memory_order_release);
        return before[i].load(std::memory_order_acquire) == holds;
    }
    // Step i is done; checkAfter: the new name is still to be checked.
    void done(std::size_t i, bool checkAfter)
    {
        after[i] = checkAfter;
        doneUpTo.store(i + 1, std::memory_order_seq_cst);
        std::size_t due = wakeAt.load(std::memory_order_seq_cst);
        // Only one call wakes it for each time it sleeps.
        if (i + 1 >= due && wakeAt.compare_exchange_strong(due, never))
            wake();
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
    static constexpr unsigned char holds = 1, differs = 2;

    bool holdsAt(std::size_t directory, const std::string &name, const FileIdentity &id) const
    {
        struct stat st {};
        return statAt(dirs.fd(directory), name, st) && identityOf(st) == id;
    }

    void work()
    {
        std::size_t nextBefore = 0, nextAfter = 0;
        for (;;) {
            const bool last = quit.load(std::memory_order_acquire);
            bool worked = false;
            const std::size_t now = at.load(std::memory_order_acquire);
            nextBefore = std::max(nextBefore, now + 1);
            for (const std::size_t end = std::min(count, now + lead); !last && nextBefore < end;
                 ++nextBefore) {
                const PlanStep &s = plan.steps[nextBefore];
                if (!plain[nextBefore])
                    continue;
                before[nextBefore].store(holdsAt(s.directory, s.from, s.entry) ? holds : differs,
                                         std::memory_order_release);
                worked = true;
            }
            for (const std::size_t end = doneUpTo.load(std::memory_order_acquire);
                 nextAfter < end && failed.load(std::memory_order_relaxed) < 0; ++nextAfter) {
                const PlanStep &s = plan.steps[nextAfter];
                if (after[nextAfter] && !holdsAt(s.directory, s.to, s.entry))
                    failed.store(long(nextAfter), std::memory_order_release);
                worked = true;
            }
            if (last)
                return;
            if (!worked)
                sleepUntil(nextAfter + lead / 2);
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
    // Taking the lock once means the sleeper is either waiting already or has yet to look at
    // the progress; the notice goes out after, so that it wakes to a free lock.
    void wake()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
        }
        wakeUp.notify_one();
    }

    const RenamePlan &plan;
    const OpenDirectories &dirs;
    const std::size_t count;
    std::unique_ptr<std::atomic<unsigned char>[]> before;
    std::vector<char> after;
    std::vector<char> plain;
    std::atomic<std::size_t> at{0};
    std::atomic<std::size_t> doneUpTo{0};
    std::atomic<long> failed{-1};
    std::atomic<bool> quit{false};
    std::atomic<std::size_t> wakeAt{never};
    std::mutex mutex;
    std::condition_variable wakeUp;
    std::thread worker;
};

class Executor {
public:
    Executor(const RenamePlan &plan, const OpenDirectories &dirs, const ExecutionControl &control)
        : plan(plan), dirs(dirs), control(control)
    {
    }

    ExecutionResult run()
    {
        if (Checker::wanted(plan))
            checker = std::make_unique<Checker>(plan, dirs);
        std::size_t unitStart = 0;
        for (std::size_t i = 0; i < plan.steps.size(); ++i) {
            const PlanStep &step = plan.steps[i];
            current = i;
            checkAfter = false;
            if (!(checker && checker->isPlain(i) ? carryOutPlain(i, step) : carryOut(step))) {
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
                if (checker && checker->failedStep() >= 0)
                    break;
                if (control.journal && result.stepsDone - journalled >= journalBatch) {
                    journalled = result.stepsDone;
                    control.journal->stepsDone(journalled);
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
                result.end = ExecutionResult::End::Failed;
                result.failedStep = std::size_t(late);
                result.problem = StepProblem::NotMoved;
                result.outcome = Outcome{};
            }
        }
        if (control.journal)
            control.journal->finish(result.stepsDone,
                                    result.end == ExecutionResult::End::Completed);
        return result;
    }

private:
    bool fail(StepProblem problem, Outcome outcome = {})
    {
        result.problem = problem;
        result.outcome = std::move(outcome);
        return false;
    }

    bool holds(int fd, const std::string &name, const FileIdentity &id) const
    {
        struct stat st {};
        return statAt(fd, name, st) && identityOf(st) == id;
    }
    bool gone(int fd, const std::string &name) const
    {
        struct stat st {};
        return !statAt(fd, name, st) && errno == ENOENT;
    }

    bool renameChecked(int fd, const FileIdentity &entry, const std::string &from,
                       const std::string &to)
    {
        if (!holds(fd, from, entry))
            return fail(StepProblem::EntryChanged);
        Outcome outcome = saferename::renameNoReplace(fd, from, to);
        if (!outcome)
            return fail(StepProblem::System, std::move(outcome));
        if (!holds(fd, to, entry) || (!outcome.atomicNoReplace && !gone(fd, from)))
            return fail(StepProblem::NotMoved);
        return true;
    }

    // A plain move with the checker: its checks come from the other thread when they can.
    bool carryOutPlain(std::size_t i, const PlanStep &step)
    {
        const int fd = dirs.fd(step.directory);
        if (!checker->heldBefore(i) && !holds(fd, step.from, step.entry))
            return fail(StepProblem::EntryChanged);
        Outcome outcome = saferename::renameNoReplace(fd, step.from, step.to);
        if (!outcome)
            return fail(StepProblem::System, std::move(outcome));
        if (!outcome.atomicNoReplace && (!holds(fd, step.to, step.entry) || !gone(fd, step.from)))
            return fail(StepProblem::NotMoved);
        checkAfter = outcome.atomicNoReplace;
        return true;
    }

    std::string pathOf(const PlanStep &step) const
    {
        return plan.directories[step.directory].path + '/' + step.to;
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
            if (::fstat(dirs.fd(directory), &st) != 0)
                p.error = plan.directories[directory].path + ": " + std::strerror(errno);
            else
                p.ok = trash::find(plan.directories[directory].path, std::uint64_t(st.st_dev),
                                   p.place, p.error);
        }
        return p.ok ? &p.place : nullptr;
    }

    // Onto a taken name: the name changes hands in one exchange, then the displaced entry
    // goes to the trash; without the exchange, the trash takes it first. Its content is
    // somewhere at every moment, and no trash means no replacement.
    bool replaceChecked(const PlanStep &step)
    {
        const int fd = dirs.fd(step.directory);
        if (!holds(fd, step.from, step.entry))
            return fail(StepProblem::EntryChanged);
        struct stat st {};
        if (!statAt(fd, step.to, st)) {
            if (errno != ENOENT)
                return fail(StepProblem::System, Outcome{errno, step.to});
            return renameChecked(fd, step.entry, step.from, step.to); // gone meanwhile
        }
        const FileIdentity displaced = identityOf(st);
        if (displaced == step.entry)
            return fail(StepProblem::SameFile); // rename(2) would succeed and do nothing
        const trash::Place *place = trashFor(step.directory);
        if (!place)
            return noTrash(places[step.directory].error);
        trash::Entry trashed;
        std::string error;
        if (!trash::reserve(*place, step.to, trashed, error))
            return noTrash(error);
        trashed.entry = displaced;

        Outcome swapped = saferename::exchange(fd, step.from, step.to);
        if (swapped) {
            if (!holds(fd, step.to, step.entry) || !holds(fd, step.from, displaced)) {
                // Another entry took the name just before: it gets it back.
                if (holds(fd, step.to, step.entry))
                    saferename::exchange(fd, step.from, step.to);
                trash::release(trashed);
                return fail(StepProblem::NotMoved);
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
            if (!renameChecked(fd, step.entry, step.from, step.to)) {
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
        if (control.journal)
            control.journal->trashed(current, step.directory, step.to, trashed);
        return true;
    }

    bool carryOut(const PlanStep &step)
    {
        const int fd = dirs.fd(step.directory);
        if (step.kind == PlanStep::Kind::Rename)
            return step.replace ? replaceChecked(step)
                                : renameChecked(fd, step.entry, step.from, step.to);

        if (!holds(fd, step.from, step.entry) || !holds(fd, step.to, step.otherEntry))
            return fail(StepProblem::EntryChanged);
        Outcome outcome = saferename::exchange(fd, step.from, step.to);
        if (!outcome) {
            if (outcome.error != EINVAL && outcome.error != ENOSYS)
                return fail(StepProblem::System, std::move(outcome));
            // No exchange on this file system: through the temporary name, undone on failure.
            if (!renameChecked(fd, step.entry, step.from, step.temporaryName))
                return false;
            if (!renameChecked(fd, step.otherEntry, step.to, step.from)) {
                undo(fd, step.entry, step.temporaryName, step.from);
                return false;
            }
            if (!renameChecked(fd, step.entry, step.temporaryName, step.to)) {
                if (undo(fd, step.otherEntry, step.from, step.to))
                    undo(fd, step.entry, step.temporaryName, step.from);
                return false;
            }
            return true;
        }
        if (!holds(fd, step.to, step.entry) || !holds(fd, step.from, step.otherEntry))
            return fail(StepProblem::NotMoved);
        return true;
    }

    // Moves an entry back where it was, never over anything.
    bool undo(int fd, const FileIdentity &entry, const std::string &at, const std::string &to)
    {
        return holds(fd, at, entry) && saferename::renameNoReplace(fd, at, to) &&
               holds(fd, to, entry);
    }

    // A failed step inside a unit (a cycle) puts the unit's done steps back, last first, so
    // that no entry stays under a temporary name.
    void rollBack(std::size_t unitStart, std::size_t failed)
    {
        for (std::size_t i = failed; i-- > unitStart;) {
            const PlanStep &step = plan.steps[i];
            const int fd = dirs.fd(step.directory);
            if (step.kind == PlanStep::Kind::Exchange)
                continue; // never inside a unit with other steps
            if (!undo(fd, step.entry, step.to, step.from))
                break;
            result.stepsDone = i;
            if (step.moveDone)
                --result.movesDone;
        }
        // Where a temporary name still holds an entry, say which.
        for (std::size_t i = unitStart; i <= failed && i < plan.steps.size(); ++i) {
            const PlanStep &step = plan.steps[i];
            const int fd = dirs.fd(step.directory);
            for (const std::string *name : {&step.from, &step.to})
                if (name->rfind(".quillet-", 0) == 0 && !gone(fd, *name))
                    result.leftAt = *name;
        }
    }

    const RenamePlan &plan;
    const OpenDirectories &dirs;
    const ExecutionControl &control;
    ExecutionResult result;
    std::size_t journalled = 0;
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
