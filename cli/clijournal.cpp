#include "cli/clijournal.h"

#include "workflow/core/displayname.h"
#include "workflow/core/journal.h"

#include <ctime>
#include <iomanip>
#include <sstream>
#include <string_view>

namespace {

std::string shown(std::string_view bytes)
{
    return displayName(bytes).toStdString();
}

void say(std::FILE *to, const std::string &text)
{
    std::fputs(text.c_str(), to);
    std::fputc('\n', to);
}

std::string when(std::int64_t time)
{
    const std::time_t t = std::time_t(time);
    std::tm local{};
    ::localtime_r(&t, &local);
    std::ostringstream text;
    text << std::put_time(&local, "%Y-%m-%d %H:%M:%S");
    return text.str();
}

std::string reasonOf(const JournalProblem &p)
{
    switch (p.reason) {
    case JournalProblem::Reason::Changed:
        return "moved or changed since the run";
    case JournalProblem::Reason::NameTaken:
        return shown(p.targetPath) + " is taken";
    case JournalProblem::Reason::DirectoryChanged:
        return "the directory is gone or another one now";
    case JournalProblem::Reason::Failed:
        return shown(p.detail);
    }
    return {};
}

} // namespace

std::unique_ptr<RunJournal> openCliJournal(const std::string &controlString, std::string &error)
{
    auto journal = std::make_unique<Journal>();
    if (!journal->open(Journal::defaultPath(), error))
        return nullptr;
    journal->setRunInfo(controlString);
    // The next open, which runs beside the reading of the entries, copies this run's record.
    journal->deferCheckpoints();
    return journal;
}

int runJournalCommand(const CliOptions &options, const CliStreams &streams)
{
    Journal journal;
    std::string error;
    if (!journal.open(Journal::defaultPath(), error)) {
        say(streams.err, "quillet-cli: the journal cannot be opened: " + shown(error));
        return CliUsage;
    }
    if (options.history) {
        for (const JournalRun &run : journal.history()) {
            const char *state = run.undone          ? "undone"
                                : run.interrupted() ? "unfinished"
                                : run.completed     ? "done"
                                                    : "ended early";
            std::string line = std::to_string(run.id) + "  " + when(run.time) + "  " +
                               std::to_string(run.files) + " files  " + state + "  " +
                               shown(run.controlString);
            for (const std::string &directory : run.directories)
                line += "  " + shown(directory);
            say(streams.out, line);
        }
        return CliDone;
    }

    const std::int64_t id = journal.latestUndoable();
    JournalRun run;
    if (id == 0 || !journal.run(id, run)) {
        say(streams.err, "quillet-cli: there is no rename to undo");
        return CliProblems;
    }
    say(streams.err, "quillet-cli: undoing run " + std::to_string(id) + " of " + when(run.time) +
                         ", " + std::to_string(run.files) + " files, " + shown(run.controlString));
    if (!options.execute) {
        const JournalPlan plan = journal.undoPlan(id);
        for (const PlanMove &move : plan.plan.moves) {
            const std::string &dir = plan.plan.directories[move.directory].path;
            say(streams.out,
                "undo       " + shown(dir + '/' + move.oldName) + " → " + shown(move.newName));
        }
        for (const JournalPlan::FromTrash &t : plan.fromTrash)
            say(streams.out, "from trash " + shown(t.trashPath) + " → " + shown(t.targetPath));
        for (const JournalProblem &p : plan.problems)
            say(streams.out, "left alone " + shown(p.path) + "  (" + reasonOf(p) + ")");
        return plan.problems.empty() ? CliDone : CliProblems;
    }
    const JournalResult result = journal.undo(id);
    if (!result.ok) {
        say(streams.err, "quillet-cli: " + shown(result.error));
        return CliProblems;
    }
    for (const JournalProblem &p : result.problems)
        say(streams.err, "left alone " + shown(p.path) + "  (" + reasonOf(p) + ")");
    say(streams.err, "quillet-cli: " + std::to_string(result.moved) + " renamed back, " +
                         std::to_string(result.problems.size()) + " left alone");
    return result.problems.empty() ? CliDone : CliProblems;
}
