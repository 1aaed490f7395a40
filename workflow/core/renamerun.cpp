/*
 * Takes a rename run from the selected rows to the finished renames. run opens the directories,
 * lets decide settle the names, orders the moves with planSteps, starts the journal and hands the
 * plan to executePlan. decide ties the rows to the entries of the directory snapshots, then
 * repeats the decision with the user's answers until no question is left, and fills plan.moves.
 * Both report through the shared failure member, which is complete once End::Failed is returned.
 * Up to executePlan no entry is renamed, so an abort before it leaves the names as they were.
 */
#include "workflow/core/renamerun.h"

#include "engine/controlstringengine.h"
#include "workflow/core/decision.h"
#include "workflow/core/workerpool.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <unordered_map>

namespace {

// What an answer made of a row the decision found in conflict.
enum class Given : std::uint8_t {
    None,
    Skipped,  // stays, and does not count
    Stays,    // stays under its own name, counted as carried out
    Replaces, // an overwrite answer
    Typed,    // a name typed after "Use this name:"
};

// Kept per selected row across the decision passes: an answer given in one pass shapes the names
// and conflicts of the next.
struct RowAnswer {
    Given given = Given::None;
    bool temporary = false;
};

} // namespace

namespace {

// A directory's path may end in "/" (as a read spells it): no second one then.
void joinPath(std::string &path, const std::string &dir, std::string_view name)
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
    // The results of an earlier run must not show through, as decide fills just the parts that it
    // needs.
    failure = RenameFailure{};
    plan = RenamePlan{};
    execution = ExecutionResult{};
    OpenDirectories dirs;
    if (!dirs.open(directories)) {
        failure.step = dirs.problem;
        failure.outcome = saferename::Outcome{dirs.error, directories[dirs.failed].path};
        // No row is to blame here, so the directory stands in for both paths.
        failure.oldPath = failure.newPath = directories[dirs.failed].path;
        return End::Failed;
    }
    const End decided = decide(dirs);
    if (decided != End::Completed)
        return decided;

    planSteps(plan, newRunToken(), useExchange);
    // Published before the callback and the first rename, so that a progress display has its total
    // in time.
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
            // Taken from the open descriptor, not the path, so it is the directory the renames
            // will work in even if the path has changed meanwhile. If fstat fails, the identity
            // stays unknown.
            if (!plan.directories[i].id.known() && ::fstat(dirs.fd(i), &st) == 0)
                plan.directories[i].id = identityOf(st);
        }
        std::string reason;
        // The executor gets the journal only after begin has succeeded. Otherwise the run goes on
        // without one if journalFailed agrees, and ends here if it refuses or is unset.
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
    // The step tells where the run stopped, but its names may be temporary ones. The paths
    // reported come from the move, which has the entry's real old and new names.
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
    // An empty name means that nothing was left behind. It must stay empty, as pathOf would turn
    // it into the directory's path.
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
    // A decision given stands only on snapshots that need no look at the disk.
    bool asDecided = decided && snapshots.size() >= directoryCount;
    // Missing snapshots become null here and are read in the loop below.
    snapshots.resize(directoryCount);
    for (std::size_t d = 0; d < directoryCount; ++d) {
        if (snapshots[d]) {
            // Row links of an earlier decision would point at the wrong rows, so they go before
            // the matching sets new ones.
            snapshots[d]->clearRows();
            asDecided = asDecided && !snapshots[d]->mayHoldOthers();
            continue;
        }
        // The decision given was not made on the snapshot read now, so it no longer counts.
        asDecided = false;
        snapshots[d] = std::make_unique<DirectorySnapshot>();
        if (!snapshots[d]->read(dirs.fd(d))) {
            failure.step = StepProblem::System;
            failure.outcome = saferename::Outcome{errno, directories[d].path};
            failure.oldPath = failure.newPath = directories[d].path;
            return End::Failed;
        }
    }

    // The rows of the decision: the selected ones, in row order.
    std::vector<std::size_t> chosen;
    // Maps a row to its place among the selected ones. With rows 1 and 3 of four selected, chosen
    // is 1, 3 and chosenAs is -1, 0, -1, 1.
    std::vector<long> chosenAs(rows.size(), -1);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].selected) {
            chosenAs[i] = long(chosen.size());
            chosen.push_back(i);
        }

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
            // A name that was not found gives an unknown identity and counts as changed. A row
            // listed without an identity accepts whatever entry holds its name now.
            if (!id.known() || (row.entry.known() && row.entry.ino != id.ino)) {
                // Lowers firstChanged to i unless another slice has already found an earlier row.
                // A failed exchange reloads first, so the comparison is made afresh.
                std::size_t first = firstChanged.load();
                while (i < first && !firstChanged.compare_exchange_weak(first, i)) {
                }
                // The rest of the slice lies after this row and could not lower the result.
                return;
            }
            row.entry = id;
            now->ino = id.ino;
            now->row = chosenAs[i];
        }
    };
    WorkerPool::run(pool, slices, match);
    if (firstChanged.load() < rows.size()) {
        const RenameRow &row = rows[firstChanged.load()];
        failure.step = StepProblem::EntryChanged;
        failure.oldPath = failure.newPath = pathOf(row.directory, row.name);
        return End::Failed;
    }

    const std::size_t count = chosen.size();
    // asDecided implies that decided is set, so the order of these tests guards the pointer. A
    // conflict needs a question and a refusal needs a failure, so either one sends the rows
    // through a decision of their own.
    asDecided = asDecided && decided->size() == count &&
                std::none_of(decided->begin(), decided->end(), [](const RowDecision &d) {
                    return d.status == RowStatus::Conflict || d.status == RowStatus::Refused;
                });
    std::vector<std::string> names(asDecided ? 0 : count);
    std::vector<RowAnswer> answers(count);
    // Few rows get a typed name, hence a map. Its strings keep their place when it grows, so views
    // of them stay valid.
    std::unordered_map<std::size_t, std::string> typed;
    const auto rowOf = [&](std::size_t k) -> const RenameRow & { return rows[chosen[k]]; };
    const auto newNameOf = [&](std::size_t k) -> std::string_view {
        if (answers[k].given == Given::Typed)
            return typed[k];
        return asDecided ? decidedName(k) : std::string_view(names[k]);
    };
    bool engineFailed = false;
    bool stopped = false;
    std::string oldPath;
    DecisionRows in;
    in.count = count;
    in.directoryOf = [&](std::size_t k) { return std::uint32_t(rowOf(k).directory); };
    in.name = [&](std::size_t k) { return std::string_view(rowOf(k).name); };
    in.identity = [&](std::size_t k) { return rowOf(k).entry; };
    bool overwriteAll = false; // an "Overwrite" for all: every row not answered yet may replace
    in.mayReplace = [&](std::size_t k) {
        return answers[k].given == Given::Replaces ||
               (overwriteAll && answers[k].given == Given::None);
    };
    // Feeds the answers back into the decision. A skipped row gives no result and uses up no
    // counter, a staying row offers its own name, and the others get theirs from the engine, asked
    // again in each pass because the counter may have shifted.
    in.newName = [&](std::size_t k, int counter) -> std::string_view {
        switch (answers[k].given) {
        case Given::Skipped:
            return ControlStringEngine::noResult;
        case Given::Stays:
            return rowOf(k).name;
        case Given::Typed:
            return typed[k];
        case Given::None:
        case Given::Replaces:
            break;
        }
        // Stop is heard while the run decides too; nothing is renamed yet then.
        if (stop && k % 256 == 0 && stop->load(std::memory_order_relaxed))
            stopped = true;
        // The remaining rows pass quickly without the engine. What this pass decides is thrown
        // away, as the loop below returns at once.
        if (stopped || engineFailed)
            return ControlStringEngine::noResult;
        const RenameRow &row = rowOf(k);
        joinPath(oldPath, directories[row.directory].path, row.name);
        NewName next = newName(row.name, oldPath, counter);
        // A failing engine also answers with the no-result text: stop rather than skip.
        engineFailed = next.failed;
        // Stored, because the caller receives a view that must outlive this call.
        names[k] = std::move(next.name);
        return names[k];
    };
    DecisionPolicy policy;
    policy.counter = counterRule;
    policy.numbering = numbering;
    std::vector<int> fds(directoryCount);
    for (std::size_t d = 0; d < directoryCount; ++d)
        fds[d] = dirs.fd(d);

    using Action = RenameAnswer::Action;
    Action answer = Action::Skip;
    bool forAll = false;
    long temporaryAfter = -1; // a "for all" answer with a temporary name: the rows after it
    bool warningArmed = bool(warnLongName);
    std::vector<RowDecision> own;
    // Points at own, so the lambdas below see the result of each new pass.
    const std::vector<RowDecision> *decision = asDecided ? decided : &own;
    const auto setPaths = [&](std::size_t k) {
        const RenameRow &row = rowOf(k);
        // Clears the whole failure, so its other fields must be set after this call.
        failure = RenameFailure{};
        failure.oldPath = pathOf(row.directory, row.name);
        joinPath(failure.newPath, directories[row.directory].path, newNameOf(k));
    };
    // A refused name, or an answer that the decision cannot carry out, ends the run.
    const auto failed = [&]() {
        // In row order, so the first row with a problem is the one reported, and a long name
        // before it still gets its warning.
        for (std::size_t k = 0; k < count; ++k) {
            const RowDecision &d = (*decision)[k];
            if (d.status == RowStatus::Unchanged && d.reason == Reason::NoResult)
                continue;
            // Counted in characters, not bytes: 64 pass and 65 warn, even if accented letters take
            // two bytes each.
            if (warningArmed && nameCharacters(newNameOf(k)) > longNameCharacters) {
                warningArmed = false;
                warnLongName();
            }
            const Given given = answers[k].given;
            if (d.status == RowStatus::Refused) {
                setPaths(k);
                failure.problem = checkNewName(newNameOf(k));
                return true;
            }
            // A conflict without an answer is a question for later. One that remains after an
            // overwrite or a typed name shows that the answer did not help.
            if (d.status != RowStatus::Conflict ||
                (given != Given::Replaces && given != Given::Typed))
                continue;
            setPaths(k);
            // Reported as the system would report a taken name.
            if (given == Given::Typed)
                failure.outcome = saferename::Outcome{EEXIST, failure.newPath};
            if (given == Given::Typed)
                failure.step = StepProblem::System;
            else if (d.reason == Reason::SameFile)
                failure.step = StepProblem::SameFile;
            else
                failure.ontoRunEntry = true;
            return true;
        }
        return false;
    };
    // The next question: rows whose own new names are taken, in row order, then the rows that
    // wait for a name that stays. Rows before the cursors are answered.
    std::size_t takenAt = 0, waitingAt = 0;
    const auto nextQuestion = [&]() -> long {
        const auto open = [&](std::size_t k, bool waits) {
            const RowDecision &d = (*decision)[k];
            return d.status == RowStatus::Conflict && answers[k].given == Given::None &&
                   (d.reason == Reason::KeptName) == waits;
        };
        for (; takenAt < count; ++takenAt)
            if (open(takenAt, false))
                return long(takenAt);
        for (; waitingAt < count; ++waitingAt)
            if (open(waitingAt, true))
                return long(waitingAt);
        return -1;
    };
    const auto skip = [&](std::size_t k) {
        // A row that waits for a name was counted when its name was decided.
        answers[k].given =
            (*decision)[k].reason == Reason::KeptName ? Given::Stays : Given::Skipped;
    };

    // The names stand, but the long-name warning is still due, and failed gives it.
    if (asDecided) {
        if (failed())
            return End::Failed;
        if (stop && stop->load(std::memory_order_relaxed))
            return End::Stopped;
    }
    // Each pass decides all rows with the answers so far. The loop ends with a pass whose
    // conflicts are all skipped, or that has none.
    for (bool decideAgain = !asDecided; decideAgain;) {
        own = decideRows(snapshots, fds, in, policy);
        if (stopped)
            return End::Stopped;
        if (engineFailed)
            return End::EngineFailed;
        if (failed())
            return End::Failed;
        // A stop heard while the warning was shown.
        if (stop && stop->load(std::memory_order_relaxed))
            return End::Stopped;
        decideAgain = false;
        // The new decision may put a conflict on a row that the cursors had already passed.
        takenAt = waitingAt = 0;
        // Skipping leaves every other decision as it is; any other answer decides again.
        for (long q = nextQuestion(); q >= 0 && !decideAgain; q = nextQuestion()) {
            const std::size_t k = std::size_t(q);
            if (forAll && answer == Action::Skip) {
                skip(k);
                continue;
            }
            // Under "Overwrite" for all, only names that cannot be replaced are asked about.
            setPaths(k);
            const RenameAnswer reply = ask(failure.newPath, std::string(newNameOf(k)));
            answer = reply.action;
            forAll = reply.forAll;
            if (forAll && reply.temporary)
                temporaryAfter = q;
            switch (reply.action) {
            case Action::Abort:
                return End::Aborted;
            case Action::Skip:
                skip(k);
                continue;
            case Action::UseOtherName:
                answer = Action::Overwrite;
                // Typing the entry's own name means leaving it alone, not a conflict with itself.
                if (reply.otherName == rowOf(k).name) {
                    answers[k].given = Given::Stays;
                } else {
                    answers[k].given = Given::Typed;
                    typed[k] = reply.otherName;
                }
                break;
            case Action::Overwrite:
                answers[k] = RowAnswer{Given::Replaces, reply.temporary};
                break;
            }
            // A typed name suits one row only, so with forAll set the later rows count as
            // overwrite answers.
            overwriteAll = forAll;
            decideAgain = true;
        }
    }
    // setPaths also served the questions, and a run that goes on must not carry their paths as a
    // failure.
    failure = RenameFailure{};

    // From a row's place in the decision to its move, -1 where the row does not move.
    std::vector<long> moveOf(count, -1);
    plan.moves.reserve(
        std::size_t(std::count_if(decision->begin(), decision->end(),
                                  [](const RowDecision &d) { return d.status == RowStatus::Ok; })));
    for (std::size_t k = 0; k < count; ++k) {
        const RowDecision &d = (*decision)[k];
        if (d.status != RowStatus::Ok)
            continue;
        const RenameRow &row = rowOf(k);
        PlanMove move;
        move.row = int(chosen[k]);
        move.directory = row.directory;
        move.entry = row.entry;
        move.oldName = row.name;
        move.newName = newNameOf(k);
        // Taken from the decision, not the answer: a row allowed to replace may have found its
        // name free.
        move.replace = d.reason == Reason::Replaces;
        // A "for all" answer with a temporary name given at row 4 covers the moves of rows 5 and
        // up, while row 4 follows its own answer.
        move.viaTemporary = d.viaTemporary || (temporaryAfter >= 0 && long(k) > temporaryAfter) ||
                            (move.replace && answers[k].temporary);
        moveOf[k] = long(plan.moves.size());
        plan.moves.push_back(std::move(move));
    }
    // A second loop, because a blocker may come later in row order and has its index only now. If
    // row 1 of three stays and row 0 waits for row 2, blockedBy changes from 2 to 1.
    for (PlanMove &move : plan.moves) {
        const long j = (*decision)[std::size_t(chosenAs[std::size_t(move.row)])].blockedBy;
        move.blockedBy = j >= 0 ? moveOf[std::size_t(j)] : -1;
    }
    plan.directories = directories;
    return End::Completed;
}
