#include "workflow/core/renamerun.h"

#include "engine/controlstringengine.h"
#include "workflow/core/decision.h"
#include "workflow/core/nametable.h"
#include "workflow/core/workerpool.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <unistd.h>
#include <unordered_map>

namespace {

// New names the run gives, in one directory: the keys are the plan's moves' names.
struct ClaimedNames {
    const std::vector<PlanMove> *moves;
    std::string_view operator()(std::uint32_t m) const { return (*moves)[m].newName; }
};

enum class RowState : unsigned char { Undecided, Moving, Staying };

// Who holds a new name now, as the run sees it.
enum class Held {
    Free,
    Self,     // the row's own entry, found under another spelling of its name
    Member,   // an entry of the run that has not kept its name (so far)
    Claimed,  // an earlier row of the run takes the name
    Staying,  // an entry of the run that keeps its name
    Outsider, // an entry outside the run
    SameFile, // another hard link of the row's own file
};

struct Lookup {
    Held kind = Held::Free;
    long row = -1;
};

} // namespace

namespace {

// A directory's path may end in "/" (as a read spells it): no second one then.
void joinPath(std::string &path, const std::string &dir, const std::string &name)
{
    path.assign(dir);
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
}

} // namespace

std::string RenameRun::pathOf(std::size_t directory, const std::string &name) const
{
    std::string path;
    joinPath(path, directories[directory].path, name);
    return path;
}

RenameRun::End RenameRun::run()
{
    failure = RenameFailure{};
    plan = RenamePlan{};
    execution = ExecutionResult{};
    OpenDirectories dirs;
    if (!dirs.open(directories)) {
        failure.step = dirs.problem;
        failure.outcome = saferename::Outcome{dirs.error, directories[dirs.failed].path};
        failure.oldPath = failure.newPath = directories[dirs.failed].path;
        return End::Failed;
    }
    const End decided = decide(dirs);
    if (decided != End::Completed)
        return decided;

    planSteps(plan, newRunToken(), useExchange);
    movesPlanned.store(plan.moves.size());
    if (planned && !planned(plan))
        return End::Aborted;

    ExecutionControl control;
    control.stop = stop;
    control.movesDone = &movesDone;
    if (journal && !plan.moves.empty()) {
        // The journal tells the directory by its identity later, so it needs the real one.
        for (std::size_t i = 0; i < plan.directories.size(); ++i) {
            struct stat st {};
            if (!plan.directories[i].id.known() && ::fstat(dirs.fd(i), &st) == 0)
                plan.directories[i].id = identityOf(st);
        }
        std::string reason;
        if (journal->begin(plan, reason))
            control.journal = journal;
        else if (!journalFailed || !journalFailed(reason))
            return End::Aborted;
    }
    execution = executePlan(plan, dirs, control);
    switch (execution.end) {
    case ExecutionResult::End::Completed:
        return End::Completed;
    case ExecutionResult::End::Stopped:
        return End::Stopped;
    case ExecutionResult::End::Failed:
        break;
    }
    const PlanStep &step = plan.steps[execution.failedStep];
    const PlanMove &move = plan.moves[step.move];
    failure.step = execution.problem;
    failure.outcome = execution.outcome;
    failure.trashError = execution.trashError;
    failure.journalError = execution.journalError;
    if (!failure.outcome.failedPath.empty())
        failure.outcome.failedPath = pathOf(step.directory, failure.outcome.failedPath);
    failure.oldPath = pathOf(move.directory, move.oldName);
    failure.newPath = pathOf(move.directory, move.newName);
    if (!execution.leftAt.empty())
        failure.leftAt = pathOf(step.directory, execution.leftAt);
    if (!execution.swappedIn.empty())
        failure.swappedIn = pathOf(step.directory, execution.swappedIn);
    failure.putBack = execution.putBack;
    return End::Failed;
}

RenameRun::End RenameRun::decide(const OpenDirectories &dirs)
{
    const std::size_t directoryCount = directories.size();
    // Keys point into plan.moves' names, which never move: the vector is reserved.
    std::vector<NameTable<ClaimedNames>> claimed(
        directoryCount, NameTable<ClaimedNames>(ClaimedNames{&plan.moves}));
    // Only where the file system folds case: which row's entry an identity is.
    std::vector<std::unordered_map<FileIdentity, long, FileIdentityHash>> identities(
        directoryCount);
    std::vector<RowState> state(rows.size(), RowState::Undecided);
    std::vector<long> moveOfRow(rows.size(), -1);
    snapshots.resize(directoryCount);
    for (std::size_t d = 0; d < directoryCount; ++d) {
        if (snapshots[d]) {
            snapshots[d]->clearRows();
            continue;
        }
        snapshots[d] = std::make_unique<DirectorySnapshot>();
        if (!snapshots[d]->read(dirs.fd(d))) {
            failure.step = StepProblem::System;
            failure.outcome = saferename::Outcome{errno, directories[d].path};
            failure.oldPath = failure.newPath = directories[d].path;
            return End::Failed;
        }
    }

    std::size_t selectedCount = 0;
    std::vector<std::size_t> selectedIn(directoryCount, 0);
    for (const RenameRow &row : rows)
        if (row.selected) {
            ++selectedCount;
            ++selectedIn[row.directory];
        }
    plan.moves.reserve(selectedCount);
    for (std::size_t d = 0; d < directoryCount; ++d)
        claimed[d].reserve(selectedIn[d]);

    // Each row finds its entry in the snapshot: slices of rows on the pool, the first row in
    // row order that finds no entry, or another one, ends the run.
    const std::size_t slices = pool && rows.size() >= 8192 ? pool->size() * 4 : 1;
    std::atomic<std::size_t> firstChanged{rows.size()};
    const auto match = [&](std::size_t slice) {
        const std::size_t end = rows.size() * (slice + 1) / slices;
        for (std::size_t i = rows.size() * slice / slices; i < end; ++i) {
            RenameRow &row = rows[i];
            if (!row.selected)
                continue;
            DirectorySnapshot &snapshot = *snapshots[row.directory];
            DirectorySnapshot::Entry *now = snapshot.find(row.name);
            const FileIdentity id =
                now ? snapshot.identity(*now, dirs.fd(row.directory), row.name) : FileIdentity{};
            if (!id.known() || (row.entry.known() && row.entry.ino != id.ino)) {
                std::size_t first = firstChanged.load();
                while (i < first && !firstChanged.compare_exchange_weak(first, i)) {
                }
                return;
            }
            row.entry = id;
            now->ino = id.ino;
            now->row = long(i);
        }
    };
    if (slices > 1)
        pool->run(slices, match);
    else
        match(0);
    if (firstChanged.load() < rows.size()) {
        const RenameRow &row = rows[firstChanged.load()];
        failure.step = StepProblem::EntryChanged;
        failure.oldPath = failure.newPath = pathOf(row.directory, row.name);
        return End::Failed;
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].selected && snapshots[rows[i].directory]->mayHoldOthers())
            identities[rows[i].directory].emplace(rows[i].entry, long(i));

    const auto lookup = [&](std::size_t i, const std::string &name) {
        const RenameRow &row = rows[i];
        const auto held = [&](long j) {
            return Lookup{state[size_t(j)] == RowState::Staying ? Held::Staying : Held::Member, j};
        };
        const long c = claimed[row.directory].find(name);
        if (c >= 0)
            return Lookup{Held::Claimed, plan.moves[size_t(c)].row};
        const auto rowWith = [&](const FileIdentity &id) {
            const auto m = identities[row.directory].find(id);
            return m == identities[row.directory].end() ? -1L : m->second;
        };
        const NameHolder h = holderOf(
            *snapshots[row.directory], dirs.fd(row.directory), long(i), [&] { return row.entry; },
            name, rowWith);
        switch (h.kind) {
        case Holder::Free:
            return Lookup{};
        case Holder::Self:
            return Lookup{Held::Self};
        case Holder::Row:
            return held(h.row);
        case Holder::Outsider:
            return Lookup{Held::Outsider};
        case Holder::SameFile:
            return Lookup{Held::SameFile};
        }
        return Lookup{};
    };
    const auto isTaken = [](Held h) {
        return h == Held::Claimed || h == Held::Staying || h == Held::Outsider ||
               h == Held::SameFile;
    };

    std::vector<long> blockerRow;
    using Action = RenameAnswer::Action;
    Action answer = Action::Skip;
    bool forAll = false;
    bool temporary = false;

    // A name typed after "Use this name:" is never asked about and never replaces anything.
    const auto useTyped = [&](std::size_t i, PlanMove &move, Lookup &holder,
                              const std::string &typed) {
        move.newName = typed;
        failure.newPath = pathOf(move.directory, typed);
        if ((failure.problem = checkNewName(typed)) != NameProblem::None)
            return false;
        move.replace = false;
        move.viaTemporary = false;
        holder = lookup(i, typed);
        if (isTaken(holder.kind)) {
            failure.step = StepProblem::System;
            failure.outcome = saferename::Outcome{EEXIST, failure.newPath};
            return false;
        }
        move.viaTemporary = holder.kind == Held::Self;
        return true;
    };
    // An overwrite answer replaces an entry outside the run, or one of the run that keeps its
    // name; never a name another row takes or leaves.
    const auto replaceable = [](Held h) { return h == Held::Outsider || h == Held::Staying; };
    const auto overwrite = [&](PlanMove &move, const Lookup &holder) {
        if (holder.kind == Held::SameFile) {
            failure.step = StepProblem::SameFile;
            return false;
        }
        if (!replaceable(holder.kind)) {
            failure.ontoRunEntry = true;
            return false;
        }
        move.replace = true;
        move.viaTemporary = temporary;
        return true;
    };

    bool warningArmed = true;
    Counter counter(numbering);
    std::string oldPath;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Stop is heard while the run decides too; nothing is renamed yet then.
        if (stop && i % 256 == 0 && stop->load(std::memory_order_relaxed))
            return End::Stopped;
        const RenameRow &row = rows[i];
        if (!row.selected)
            continue;
        joinPath(oldPath, directories[row.directory].path, row.name);
        NewName next = newName(row.name, oldPath, counter.at(row.directory));
        // A failing engine also answers with the no-result text: stop rather than skip.
        if (next.failed)
            return End::EngineFailed;
        if (next.name == ControlStringEngine::noResult) {
            state[i] = RowState::Staying;
            continue;
        }
        if (warnLongName && warningArmed && nameCharacters(next.name) > longNameCharacters) {
            warningArmed = false;
            warnLongName();
        }
        // Kept ready for a failure or a question; assigning reuses the buffers, row after row.
        failure.step = StepProblem::None;
        failure.ontoRunEntry = false;
        failure.outcome = saferename::Outcome{};
        failure.oldPath.swap(oldPath);
        const std::string &dir = directories[row.directory].path;
        joinPath(failure.newPath, dir, next.name);
        if ((failure.problem = checkNewName(next.name)) != NameProblem::None)
            return End::Failed;
        if (next.name == row.name) {
            state[i] = RowState::Staying;
            counter.advance(row.directory);
            continue;
        }

        PlanMove move;
        move.row = int(i);
        move.directory = row.directory;
        move.entry = row.entry;
        move.oldName = row.name;
        move.newName = std::move(next.name);
        Lookup holder = lookup(i, move.newName);
        if (!isTaken(holder.kind)) {
            move.viaTemporary = holder.kind == Held::Self || (temporary && forAll);
        } else if (forAll && answer == Action::Skip) {
            state[i] = RowState::Staying;
            continue;
        } else if (forAll && answer == Action::Overwrite && replaceable(holder.kind)) {
            move.replace = true;
            move.viaTemporary = temporary;
        } else {
            const RenameAnswer reply = ask(failure.newPath, move.newName);
            answer = reply.action;
            forAll = reply.forAll;
            temporary = reply.temporary;
            if (answer == Action::UseOtherName) {
                answer = Action::Overwrite;
                if (reply.otherName == row.name) {
                    state[i] = RowState::Staying;
                    counter.advance(row.directory);
                    continue;
                }
                if (!useTyped(i, move, holder, reply.otherName))
                    return End::Failed;
            } else if (answer == Action::Overwrite) {
                if (!overwrite(move, holder))
                    return End::Failed;
            } else if (answer == Action::Abort) {
                return End::Aborted;
            } else {
                state[i] = RowState::Staying;
                continue;
            }
            if (!forAll)
                temporary = false;
        }
        moveOfRow[i] = long(plan.moves.size());
        blockerRow.push_back(holder.kind == Held::Member ? holder.row : -1);
        plan.moves.push_back(std::move(move));
        claimed[row.directory].insert(plan.moves.back().newName,
                                      std::uint32_t(plan.moves.size() - 1));
        state[i] = RowState::Moving;
        counter.advance(row.directory);
    }

    // A row decided later may have kept the name an earlier row was to take: ask about that
    // row now, until every wait is on an entry that leaves.
    std::vector<char> dropped(plan.moves.size(), 0);
    for (bool again = true; again;) {
        again = false;
        for (std::size_t m = 0; m < plan.moves.size(); ++m) {
            const long j = blockerRow[m];
            if (dropped[m] || j < 0 || state[size_t(j)] == RowState::Moving)
                continue;
            PlanMove &move = plan.moves[m];
            const std::size_t i = size_t(move.row);
            failure = RenameFailure{};
            failure.oldPath = pathOf(move.directory, move.oldName);
            failure.newPath = pathOf(move.directory, move.newName);
            Lookup holder{Held::Staying, j};
            blockerRow[m] = -1;
            if (forAll && answer == Action::Skip) {
                dropped[m] = 1;
                state[i] = RowState::Staying;
                again = true;
                continue;
            }
            RenameAnswer reply;
            if (forAll && answer == Action::Overwrite) {
                reply.action = Action::Overwrite;
                reply.temporary = temporary;
            } else {
                reply = ask(failure.newPath, move.newName);
                answer = reply.action;
                forAll = reply.forAll;
                temporary = reply.temporary;
            }
            if (reply.action == Action::UseOtherName) {
                claimed[move.directory].erase(move.newName);
                if (reply.otherName == move.oldName) {
                    dropped[m] = 1;
                } else {
                    if (!useTyped(i, move, holder, reply.otherName))
                        return End::Failed;
                    claimed[move.directory].insert(plan.moves[m].newName, std::uint32_t(m));
                    if (holder.kind == Held::Member)
                        blockerRow[m] = holder.row;
                }
            } else if (reply.action == Action::Overwrite) {
                move.replace = true;
                move.viaTemporary = reply.temporary;
            } else if (reply.action == Action::Abort) {
                return End::Aborted;
            } else {
                dropped[m] = 1;
            }
            if (dropped[m]) {
                state[i] = RowState::Staying;
                again = true;
            }
        }
    }
    failure = RenameFailure{};

    if (std::find(dropped.begin(), dropped.end(), 1) == dropped.end()) {
        // Nothing dropped: the moves stay where they are.
        for (std::size_t m = 0; m < plan.moves.size(); ++m) {
            const long j = blockerRow[m];
            plan.moves[m].blockedBy = j >= 0 ? moveOfRow[size_t(j)] : -1;
        }
        plan.directories = directories;
        return End::Completed;
    }
    std::vector<PlanMove> kept;
    kept.reserve(plan.moves.size());
    std::vector<long> newIndex(plan.moves.size(), -1);
    for (std::size_t m = 0; m < plan.moves.size(); ++m)
        if (!dropped[m]) {
            newIndex[m] = long(kept.size());
            kept.push_back(std::move(plan.moves[m]));
        }
    for (std::size_t m = 0, k = 0; m < dropped.size(); ++m) {
        if (dropped[m])
            continue;
        const long j = blockerRow[m];
        kept[k++].blockedBy = j >= 0 ? newIndex[size_t(moveOfRow[size_t(j)])] : -1;
    }
    plan.moves = std::move(kept);
    plan.directories = directories;
    return End::Completed;
}
