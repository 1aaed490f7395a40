/*
 * Opens the journal of rename runs for a new run, and answers the history and undo commands from
 * it. runJournalCommand lists the recorded runs, or picks the latest one that can be undone and
 * then either previews the undo or, with execute, carries it out. Lists and JSON go to streams.out
 * and messages to streams.err, so that output can be piped on. The journal's reads report failure
 * only through lastError, which is why a check follows them before their answer is used.
 */
#include "cli/clijournal.h"

#include "cli/clijson.h"

#include "workflow/core/displayname.h"
#include "workflow/core/journal.h"
#include "workflow/core/reason.h"
#include "workflow/core/workerpool.h"

#include <ctime>
#include <iomanip>
#include <sstream>
#include <string_view>

namespace {

// "1 file", "2 files": the command line counts in English.
std::string filesText(std::size_t count)
{
    // Only 1 takes the singular; none gives "0 files".
    return std::to_string(count) + (count == 1 ? " file" : " files");
}

void say(std::FILE *to, const std::string &text)
{
    std::fputs(text.c_str(), to);
    std::fputc('\n', to);
}

std::string when(std::int64_t time)
{
    const std::time_t t = std::time_t(time);
    // localtime_r fills this caller's struct instead of a shared one. The time is shown in the
    // user's own zone.
    std::tm local{};
    ::localtime_r(&t, &local);
    std::ostringstream text;
    text << std::put_time(&local, "%Y-%m-%d %H:%M:%S");
    return text.str();
}

std::string setAsideNotice(const Journal &journal)
{
    // An empty text tells both callers that there is nothing to report.
    if (journal.setAsidePath.empty())
        return {};
    return "the journal of rename runs was damaged: it was kept as " +
           displayNameUtf8(journal.setAsidePath) +
           " and a new one was started; the runs recorded in it cannot be undone from here";
}

} // namespace

std::unique_ptr<RunJournal> openCliJournal(const std::string &controlString, std::string &error,
                                           std::string &notice)
{
    auto journal = std::make_unique<Journal>();
    const bool opened = journal->open(Journal::defaultPath(), error);
    // Taken before the check, so that the user hears of a journal set aside even when opening then
    // fails.
    notice = setAsideNotice(*journal);
    if (!opened)
        return nullptr;
    journal->setRunInfo(controlString);
    journal->setEncodingPool(&WorkerPool::shared());
    // The next open, which runs beside the reading of the entries, copies this run's record.
    journal->deferCheckpoints();
    return journal;
}

int runJournalCommand(const CliOptions &options, const CliStreams &streams)
{
    Journal journal;
    std::string error;
    if (!journal.open(Journal::defaultPath(), error)) {
        // The text may quote a path, so it goes through the display rule like a name.
        say(streams.err, "quillet-cli: the journal cannot be opened: " + displayNameUtf8(error));
        return CliProblems;
    }
    if (const std::string notice = setAsideNotice(journal); !notice.empty())
        say(streams.err, "quillet-cli: " + notice);
    // A read that failed says so: an empty answer would pass for "none".
    const auto unreadable = [&] {
        // Reads lastError at the moment of the call, so it has to be called right after the read
        // it is meant for. True means that the message is already out and the caller only has to
        // return.
        if (journal.lastError.empty())
            return false;
        say(streams.err,
            "quillet-cli: the journal cannot be read: " + displayNameUtf8(journal.lastError));
        return true;
    };
    if (options.history) {
        const std::vector<JournalRun> history = journal.history();
        // Checked before anything is printed, in JSON too, where an empty list would look like a
        // valid answer.
        if (unreadable())
            return CliProblems;
        if (options.json) {
            printHistoryJson(streams.out, history);
            return CliDone;
        }
        for (const JournalRun &run : history) {
            // The order decides where several hold: a run that was completed and later undone
            // shows as "undone". "ended early" is left for a run that is neither interrupted nor
            // completed.
            const char *state = run.undone          ? "undone"
                                : run.interrupted() ? "unfinished"
                                : run.completed     ? "done"
                                                    : "ended early";
            std::string line = std::to_string(run.id) + "  " + when(run.time) + "  " +
                               filesText(run.files) + "  " + state + "  " +
                               displayTextUtf8(run.controlString);
            for (const std::string &directory : run.directories)
                line += "  " + displayNameUtf8(directory);
            say(streams.out, line);
        }
        return CliDone;
    }

    const std::int64_t id = journal.latestUndoable();
    JournalRun run;
    // An id of 0 stands for no run and is not looked up. Both a failed lookup and a failed read
    // end here, and unreadable() tells them apart.
    if (id == 0 || !journal.run(id, run)) {
        if (unreadable())
            return CliProblems;
        say(streams.err, "quillet-cli: there is no rename to undo");
        return CliProblems;
    }
    // Names the run before anything is listed or moved. It goes to streams.err, so that with JSON
    // the output holds nothing else.
    say(streams.err, "quillet-cli: undoing run " + std::to_string(id) + " of " + when(run.time) +
                         ", " + filesText(run.files) + ", " + displayTextUtf8(run.controlString));
    // Without execute the undo is only planned and listed, and no file is moved.
    if (!options.execute) {
        const JournalPlan plan = journal.undoPlan(id);
        if (unreadable())
            return CliProblems;
        // What it lists is only what the run has done so far; the undo itself would refuse.
        const bool running = plan.runningPid != 0;
        if (running)
            say(streams.err, "quillet-cli: " + Journal::stillRunning(plan.runningPid));
        if (options.json) {
            printUndoJson(streams.out, run, plan);
            // The exit status says whether the undo would go through whole: one problem, or a run
            // still going on, is enough for CliProblems. The plain listing below ends by the same
            // rule.
            return plan.problems.empty() && !running ? CliDone : CliProblems;
        }
        // Both names of a move lie in one directory, so the path stands only before the first. A
        // file from the trash has another place altogether, and its two paths are written in full.
        for (const PlanMove &move : plan.plan.moves) {
            const std::string &dir = plan.plan.directories[move.directory].path;
            say(streams.out, "undo       " + displayNameUtf8(dir + '/' + move.oldName) + " → " +
                                 displayNameUtf8(move.newName));
        }
        for (const JournalPlan::FromTrash &t : plan.fromTrash)
            say(streams.out, "from trash " + displayNameUtf8(t.trashPath) + " → " +
                                 displayNameUtf8(t.targetPath));
        for (const JournalProblem &p : plan.problems)
            say(streams.out,
                "left alone " + displayNameUtf8(p.path) + "  (" + reasonTextUtf8(p, false) + ")");
        return plan.problems.empty() && !running ? CliDone : CliProblems;
    }
    // Here a failure comes back in the result, so ok and error are looked at instead of lastError.
    const JournalResult result = journal.undo(id);
    if (!result.ok) {
        say(streams.err, "quillet-cli: " + displayNameUtf8(result.error));
        return CliProblems;
    }
    // Files left alone do not make the undo fail; the others have been moved back by now.
    for (const JournalProblem &p : result.problems)
        say(streams.err,
            "left alone " + displayNameUtf8(p.path) + "  (" + reasonTextUtf8(p, false) + ")");
    say(streams.err, "quillet-cli: " + std::to_string(result.moved) + " renamed back, " +
                         std::to_string(result.problems.size()) + " left alone");
    // With 5 files renamed back and 1 left alone the status is still CliProblems, so that a script
    // notices the incomplete undo.
    return result.problems.empty() ? CliDone : CliProblems;
}
