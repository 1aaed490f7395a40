#include "workflow/core/planexecutor.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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

class Executor {
public:
    Executor(const RenamePlan &plan, const OpenDirectories &dirs, const ExecutionControl &control)
        : plan(plan), dirs(dirs), control(control)
    {
    }

    ExecutionResult run()
    {
        std::size_t unitStart = 0;
        for (std::size_t i = 0; i < plan.steps.size(); ++i) {
            const PlanStep &step = plan.steps[i];
            current = i;
            if (!carryOut(step)) {
                result.end = ExecutionResult::End::Failed;
                result.failedStep = i;
                rollBack(unitStart, i);
                break;
            }
            result.stepsDone = i + 1;
            if (step.moveDone) {
                result.movesDone += step.kind == PlanStep::Kind::Exchange ? 2 : 1;
                if (control.movesDone)
                    control.movesDone->store(result.movesDone, std::memory_order_relaxed);
            }
            if (step.unitEnd) {
                unitStart = i + 1;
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
                return noTrash(saferename::describe(in));
            }
            if (!renameChecked(fd, step.entry, step.from, step.to)) {
                Outcome back;
                // Should this fail too, the entry stays in the trash with its .trashinfo.
                trash::restore(trashed, fd, step.to, back);
                return false;
            }
        } else {
            trash::release(trashed);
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
};

} // namespace

ExecutionResult executePlan(const RenamePlan &plan, const OpenDirectories &dirs,
                            const ExecutionControl &control)
{
    return Executor(plan, dirs, control).run();
}
