/*
 * Carries one command line from its arguments to an exit status. Commands that need no entries are
 * answered first; otherwise entries are gathered, filtered, ordered and perhaps edited, and a plan
 * of new names is made from them. The plan is either printed or, with the execute option, drives a
 * rename run that reuses its names and decisions. For such a run the journal is opened on another
 * thread meanwhile, and waited for before the first rename.
 */
#include "cli/clirunner.h"

#include "cli/cliedit.h"
#include "cli/clijournal.h"
#include "cli/clijson.h"
#include "cli/climap.h"
#include "cli/clinewnames.h"
#include "cli/clioptions.h"
#include "cli/cliorder.h"
#include "cli/cliplan.h"
#include "cli/clipresets.h"
#include "cli/cliprinter.h"
#include "engine/controlstringengine.h"
#include "workflow/core/displayname.h"
#include "workflow/core/problemtext.h"
#include "workflow/core/reason.h"
#include "workflow/core/renamerun.h"
#include "workflow/core/workerpool.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

// The line is built whole and written in one call, which stdio locks: during a run the progress
// thread may be writing to the same stream.
void message(const CliStreams &s, const std::string &text)
{
    std::string line = "quillet-cli: ";
    line += text;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), s.err);
}

bool readNullSeparated(std::FILE *in, std::vector<std::string> &paths)
{
    std::string all;
    if (!readAll(in, all))
        return false;
    for (const std::string_view path : splitText(all, '\0')) // the last may lack its NUL
        paths.emplace_back(path);
    return true;
}

bool wantColor(const CliOptions &o, const CliStreams &s)
{
    switch (o.color) {
    case CliOptions::Color::Always:
        return true;
    case CliOptions::Color::Never:
        return false;
    case CliOptions::Color::Auto:
        break;
    }
    const char *term = std::getenv("TERM");
    // An empty NO_COLOR asks for nothing.
    const char *noColor = std::getenv("NO_COLOR");
    // Automatic colour needs a terminal and a TERM other than "dumb"; an unset TERM does not turn
    // it off.
    return s.outIsTerminal && !(noColor && *noColor) && !(term && std::strcmp(term, "dumb") == 0);
}

std::string failureText(const RenameFailure &f)
{
    std::string text =
        "cannot rename " + displayNameUtf8(f.oldPath) + " to " + displayNameUtf8(f.newPath);
    const std::string reason = reasonTextUtf8(f);
    if (!reason.empty())
        text += ": " + reason;
    if (!f.leftAt.empty())
        text += "; the file is now named " + displayNameUtf8(f.leftAt);
    return text;
}

// Shows how far a run is, on a terminal, once it has taken a second.
class Progress {
public:
    // The thread uses s and run by reference, so both must outlive this object. Without a terminal
    // no thread is started.
    Progress(const CliStreams &s, const RenameRun &run)
    {
        if (!s.errIsTerminal)
            return;
        thread = std::thread([this, &s, &run] {
            std::unique_lock<std::mutex> lock(mutex);
            // Waiting gives up the mutex, so the destructor can set done meanwhile. A run that is
            // over before the delay ends the wait with true and leaves nothing on the terminal.
            if (wake.wait_for(lock, s.progressAfter, [this] { return done; }))
                return;
            do {
                // The carriage return puts each count over the one before.
                std::fprintf(s.err, "\rquillet-cli: %zu of %zu renamed", run.movesDone.load(),
                             run.movesPlanned.load());
                std::fflush(s.err);
            } while (!wake.wait_for(lock, std::chrono::milliseconds(200), [this] { return done; }));
            std::fputs("\r\033[K", s.err);
        });
    }
    ~Progress()
    {
        if (!thread.joinable())
            return;
        {
            // done changes under the mutex; otherwise the thread could test it, miss both the
            // change and the wake-up, and sleep on for the rest of its wait.
            const std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        wake.notify_all();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::thread thread;
};

std::atomic<bool> interrupted{false};

extern "C" void onInterrupt(int)
{
    // A signal handler may do very little; storing to a lock-free atomic is allowed, and the run
    // sees the flag through its stop pointer.
    interrupted.store(true);
}

// While the program renames, Ctrl-C stops it where no entry is under a temporary name; a
// second Ctrl-C, or one at any other time, ends it at once.
class CatchInterrupt {
public:
    explicit CatchInterrupt(bool active) : active(active)
    {
        if (!active)
            return;
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        // The handler is removed as soon as it is entered, for that signal alone: a second SIGINT
        // ends the process, while a SIGTERM after one SIGINT merely sets the flag again.
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &oldInt);
        ::sigaction(SIGTERM, &action, &oldTerm);
    }
    ~CatchInterrupt()
    {
        if (!active)
            return;
        ::sigaction(SIGINT, &oldInt, nullptr);
        ::sigaction(SIGTERM, &oldTerm, nullptr);
    }

private:
    bool active;
    struct sigaction oldInt {};
    struct sigaction oldTerm {};
};

// What the opening thread hands to execute. No journal but an error text means that nothing may be
// renamed; no journal and no error lets the run go on unrecorded.
struct OpenedJournal {
    std::unique_ptr<RunJournal> journal;
    std::string error;
    std::string notice; // a damaged journal set aside
};

// Renames the rows the plan marked Ok and returns the exit status. Entries and plan rows share
// their index. opening must hold a future not yet taken, as get works once; the early returns
// leave it to its owner, whose destructor waits for it. The plan is changed: its snapshots are
// moved into the run.
int execute(const CliOptions &o, const CliStreams &s, const CliEntries &entries, CliPlan &plan,
            std::future<OpenedJournal> &opening)
{
    const std::size_t n = entries.size();
    const bool clean = plan.clean() && entries.problems.empty();
    const auto problemRows = [&](const char *what) {
        for (std::size_t i = 0; i < n; ++i) {
            const RowStatus status = plan.rows[i].status;
            if (status == RowStatus::Conflict || status == RowStatus::Refused)
                message(s, std::string(what) + statusWord(status) + ": " +
                               rowText(entries, plan, i) + " (" + reasonText(entries, plan, i) +
                               ")");
        }
    };
    // With 5 good rows and 1 conflict nothing is renamed, unless skipConflicts is set; then the 5
    // go ahead, but the status is still CliProblems because clean stays false.
    if (!clean && !o.skipConflicts) {
        problemRows("");
        message(s, "nothing renamed: " + std::to_string(plan.count(RowStatus::Conflict)) +
                       " conflicting, " + std::to_string(plan.count(RowStatus::Refused)) +
                       " refused" +
                       (entries.problems.empty()
                            ? std::string()
                            : ", " + std::to_string(entries.problems.size()) + " unreadable") +
                       "; --skip-conflicts renames the rest");
        return CliProblems;
    }
    problemRows("skipped, ");
    const std::size_t moves = plan.count(RowStatus::Ok);
    if (moves == 0)
        return clean ? CliDone : CliProblems;

    RenameRun run;
    run.counterRule = CounterRule::EverySelectedEntry; // -x does what the table showed
    run.directories = entries.directories;
    run.rows.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        run.rows[i].name = std::string(entries.names[i]);
        run.rows[i].directory = entries.directoryOf[i];
        run.rows[i].selected = true;
        run.rows[i].entry = plan.identities[i];
    }
    // The run takes the names the plan showed, counters included; rows the plan leaves keep
    // their names as entries of the run, so that nothing moves onto them.
    // Every entry is a row of the run and counts, so a row's counter is its index.
    run.newName = [&](const std::string &name, const std::string &, int counter) {
        RenameRun::NewName next;
        const std::size_t i = std::size_t(counter);
        // An index out of range, or a name that differs from the entry there, means that run and
        // plan no longer agree; failing here keeps one file from getting the name planned for
        // another.
        if (counter < 0 || i >= n || name != entries.names[i]) {
            next.failed = true;
            return next;
        }
        switch (plan.rows[i].status) {
        case RowStatus::Ok:
            next.name = std::string(plan.newName(i));
            break;
        case RowStatus::Unchanged:
            next.name = name;
            break;
        case RowStatus::Conflict:
        case RowStatus::Refused:
            next.name = std::string(ControlStringEngine::noResult);
            break;
        }
        return next;
    };
    std::size_t skippedLate = 0;
    run.ask = [&](const std::string &newPath, const std::string &) {
        RenameAnswer answer;
        if (o.overwrite) {
            answer.action = RenameAnswer::Action::Overwrite;
            answer.forAll = true;
        } else if (o.skipConflicts) {
            // Counted because the plan may have been clean: a late skip alone must turn the status
            // into CliProblems.
            ++skippedLate;
            message(s,
                    "skipped: " + displayNameUtf8(newPath) + " was taken after the plan was made");
        } else {
            message(s, displayNameUtf8(newPath) + " was taken after the plan was made");
            answer.action = RenameAnswer::Action::Abort;
        }
        return answer;
    };

    // Blocks until the opening thread has finished; an exception thrown there comes out here.
    OpenedJournal opened = opening.get();
    std::string &journalError = opened.error;
    const std::unique_ptr<RunJournal> &journal = opened.journal;
    if (!opened.notice.empty())
        message(s, opened.notice);
    if (!journal && !journalError.empty()) {
        message(s, "nothing renamed: " + journalError);
        return CliProblems;
    }
    run.journal = journal.get();
    bool journalRefused = false;
    // A run that cannot be recorded could not be undone: rename nothing.
    run.journalFailed = [&](const std::string &reason) {
        // journalError refers to opened.error, so the reason is still there for the message on an
        // aborted run.
        journalError = reason;
        journalRefused = true;
        return false;
    };
    run.stop = s.stop;
    run.pool = &WorkerPool::shared();
    // The directories read a moment ago, while gathering and planning, need not be read again,
    // nor the table's decision over them made again.
    run.snapshots = std::move(plan.snapshots);
    // From here on the run refers to plan, so its rows and names must stay alive and unchanged
    // until the run has ended.
    run.decided = &plan.rows;
    run.decidedName = [&plan](std::size_t row) { return plan.newName(row); };

    RenameRun::End end;
    {
        // Both objects live just around the run. They go in reverse order: the progress line is
        // cleared and its thread joined, then the old signal handlers return, all before the
        // outcome is told. Handlers are installed only when the stop flag is the one they set, so
        // a caller with a flag of its own keeps its signal handling.
        const CatchInterrupt interrupt(s.stop == &interrupted);
        const Progress progress(s, run);
        end = run.run();
    }
    // The end of the run not recorded: it shows as unfinished until it is undone or finished.
    const bool unrecorded =
        journal && !journal->error().empty() &&
        !(end == RenameRun::End::Failed && run.failure.step == StepProblem::NotRecorded);
    // A run that failed because a step was not recorded is left out above, as failureText tells of
    // it.
    if (unrecorded)
        message(s, "the journal could not record the run: " + displayNameUtf8(journal->error()));
    const int status = [&] {
        switch (end) {
        case RenameRun::End::Completed:
            // Success needs a clean plan, no late skip and a complete record, not just a run that
            // reached its end.
            return clean && skippedLate == 0 && !unrecorded ? CliDone : CliProblems;
        case RenameRun::End::Aborted:
            message(s, journalRefused
                           ? "nothing renamed: the journal refused the run: " + journalError
                           : std::string("nothing renamed"));
            return CliProblems;
        case RenameRun::End::Stopped:
            message(s, "stopped: " + std::to_string(run.execution.movesDone) + " of " +
                           std::to_string(run.plan.moves.size()) + " renamed");
            return CliProblems;
        case RenameRun::End::Failed:
            message(s, failureText(run.failure));
            message(s, std::to_string(run.execution.movesDone) + " of " +
                           std::to_string(run.plan.moves.size()) + " renamed");
            return CliProblems;
        case RenameRun::End::EngineFailed:
            message(s, "nothing renamed: the entries changed while the run was planned");
            return CliProblems;
        }
        return CliProblems;
    }();
    if (s.exitAfterRun) {
        opened.journal.reset(); // closed: its lock and log as after any run
        // _Exit runs no destructors and leaves stdio buffers unwritten, so both streams are
        // flushed by hand. The error stream comes last because flushOutput may still write to it.
        const int exitStatus = flushOutput(status, s);
        std::fflush(s.err);
        std::_Exit(exitStatus);
    }
    return status;
}

} // namespace

int runCli(const std::vector<std::string> &args, const CliStreams &s)
{
    const CliParse parse = parseCliArguments(args);
    if (!parse.ok) {
        message(s, parse.error);
        std::fputs("Try 'quillet-cli --help' for more information.\n", s.err);
        return CliUsage;
    }
    CliOptions o = parse.options;
    if (o.help) {
        std::fputs(cliUsageText(), s.out);
        return CliDone;
    }
    if (o.version) {
        std::fputs("quillet-cli " QUILLET_VERSION "\n", s.out);
        return CliDone;
    }
    if (o.undo || o.history)
        return runJournalCommand(o, s);
    if (o.listPresets || o.savePreset)
        return runPresetCommand(o, s);
    if (o.hasPreset) {
        if (!presetControlString(o.preset, s, o.controlString))
            return CliUsage;
        // With --edit, the preset's string counts as the control string of the edit, as if given
        // by --edit=.
        o.hasEditControl = o.edit;
    }
    // What the journal records of a run whose names come from no control string.
    const std::string recorded = o.hasMap                      ? "--from-map " + o.mapFile
                                 : o.edit && !o.hasEditControl ? std::string("--edit")
                                 : o.edit                      ? "--edit=" + o.controlString
                                                               : o.controlString;

    // The journal opens while the entries are read and planned: it waits on the disk, they on
    // the processor. The future's end waits for it on every way out.
    std::future<OpenedJournal> opening;
    // The lambda refers to recorded, which is declared before opening and so outlives it: the
    // future's destructor waits for the thread before recorded is destroyed.
    if (o.execute)
        opening = std::async(std::launch::async, [&recorded] {
            OpenedJournal opened;
            opened.journal = openCliJournal(recorded, opened.error, opened.notice);
            return opened;
        });

    CliEntries entries;
    std::vector<std::string> newNames;
    const bool namesGiven = o.hasMap || o.edit;
    // Takes over entries and names even when the result is not ok. The caller must read the status
    // first, since the result is moved in.
    const auto takeNames = [&](CliNewNames given) {
        for (const std::string &error : given.errors)
            message(s, error);
        entries = std::move(given.entries);
        newNames = std::move(given.names);
        return given.ok;
    };
    if (o.hasMap) {
        CliNewNames map = namesFromMap(o, s);
        const CliExit status = map.status;
        if (!takeNames(std::move(map)))
            return status;
    } else if (o.nullSeparated) {
        std::vector<std::string> paths;
        if (!readNullSeparated(s.in, paths)) {
            message(s, std::string("cannot read the paths from standard input: ") +
                           std::strerror(errno));
            return CliProblems;
        }
        if (!paths.empty())
            entries = gatherEntries(paths, o.recursive);
    } else {
        entries = gatherEntries(o.paths, o.recursive);
    }
    for (const std::string &problem : entries.problems)
        message(s, displayNameUtf8(problem));
    if (o.hasFilter) {
        std::string error;
        if (!filterEntries(entries, o.filter, error)) {
            message(s, displayNameUtf8(error));
            return CliUsage;
        }
    }
    // Ordering comes after the filter and before the numbering and the editor, so both of these
    // work on the final order.
    if (o.hasSort || o.sort.reverse)
        orderEntries(entries, o.sort);
    if (o.numberPerDirectory)
        numberPerDirectory(entries);

    if (o.edit) {
        CliNewNames edited = namesFromEditor(o, std::move(entries));
        const CliExit status = edited.status;
        if (!takeNames(std::move(edited)))
            return status;
    }

    CliPlan plan = namesGiven ? planNames(entries, newNames, o.overwrite, o.execute)
                              : planEntries(entries, o.controlString, o.overwrite, o.execute);
    // A rejected control string ends a preview and a real run alike, before any file is renamed.
    if (plan.rejected) {
        message(s, "There is not correct control string: " + displayTextUtf8(o.controlString));
        if (const QString reason = problemText(plan.problem); !reason.isEmpty())
            message(s, reason.toStdString());
        return CliUsage;
    }
    if (o.execute)
        return execute(o, s, entries, plan, opening);

    if (o.json)
        printPlanJson(s.out, entries, plan);
    else if (o.print0)
        printPairs(s.out, entries, plan);
    else
        printTable(s.out, entries, plan, wantColor(o, s));
    const std::size_t conflicts = plan.count(RowStatus::Conflict);
    const std::size_t refused = plan.count(RowStatus::Refused);
    if (conflicts + refused > 0)
        message(s, std::to_string(conflicts) + " conflicting, " + std::to_string(refused) +
                       " refused");
    // A preview reports trouble in its status too: a table with 1 conflict ends as 1, a plan
    // without problems as 0.
    return conflicts + refused == 0 && entries.problems.empty() ? CliDone : CliProblems;
}

int runCliMain(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);

    CliStreams s;
    s.outIsTerminal = ::isatty(STDOUT_FILENO) == 1;
    s.errIsTerminal = ::isatty(STDERR_FILENO) == 1;
    // Handing over the address of interrupted is what makes execute install its signal handlers.
    s.stop = &interrupted;
    s.exitAfterRun = true;
    // After a run, execute ends the process itself, so this flush serves the other commands and
    // those that return before renaming.
    return flushOutput(runCli(args, s), s);
}

int flushOutput(int status, const CliStreams &s)
{
    // ferror catches a write that failed earlier, which a later successful flush would not report.
    // Only CliDone is changed; CliUsage stays 2.
    if (std::fflush(s.out) != 0 || std::ferror(s.out)) {
        message(s, std::string("write error: ") + std::strerror(errno));
        status = status == CliDone ? CliProblems : status;
    }
    return status;
}
