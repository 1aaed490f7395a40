#pragma once

#include "workflow/core/decision.h"
#include "workflow/core/directorysnapshot.h"
#include "workflow/core/numbering.h"
#include "workflow/core/planexecutor.h"
#include "workflow/core/renameanswer.h"
#include "workflow/core/renamename.h"
#include "workflow/core/renameplan.h"
#include "workflow/core/saferename.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Why a run stopped.
struct RenameFailure {
    NameProblem problem = NameProblem::None; // set when the new name itself was refused
    StepProblem step = StepProblem::None;    // set when a check or a rename failed
    bool ontoRunEntry = false;   // an overwrite answer onto a name another entry of the run keeps
    saferename::Outcome outcome; // set for StepProblem::System
    std::string oldPath;
    std::string newPath;
    std::string leftAt;       // where an entry stayed under a temporary name
    std::string trashError;   // StepProblem::NoTrash: why the replaced entry could not go there
    std::string swappedIn;    // StepProblem::SwappedIn: where the file that moved by mistake is
    bool putBack = false;     // ... which is the name it came from
    std::string journalError; // StepProblem::NotRecorded: why the journal could not record
};

// One row of the source list as the run sees it.
struct RenameRow {
    std::string name;
    std::size_t directory = 0; // index into RenameRun::directories
    FileIdentity entry;        // as listed; unknown (0) is looked up when the run decides
    bool selected = false;
};

// A rename run: first every selected row is decided in row order (new name, counter,
// refusals, the long-name warning, the questions), then the decided moves are ordered into a
// plan and carried out. Holds no widgets; the callbacks may run on any thread.
class WorkerPool;

class RenameRun {
public:
    enum class End { Completed, Aborted, Failed, EngineFailed, Stopped };

    static constexpr std::size_t longNameCharacters = 64;

    struct NewName {
        std::string name;
        bool failed = false;
    };

    std::vector<PlanDirectory> directories;
    std::vector<RenameRow> rows;

    std::function<NewName(const std::string &name, const std::string &oldPath, int counter)>
        newName;
    std::function<RenameAnswer(const std::string &newPath, const std::string &newName)> ask;
    // Shown once per run for a name over 64 characters; leave empty to give no warning.
    std::function<void()> warnLongName;
    // Before the first rename, once the plan is known; false ends the run as aborted.
    std::function<bool(const RenamePlan &plan)> planned;

    // Records the run before its first rename. When it cannot, journalFailed hears why and
    // says whether to rename anyway (no undo then); unset, the run ends as aborted.
    RunJournal *journal = nullptr;
    std::function<bool(const std::string &reason)> journalFailed;
    const std::atomic<bool> *stop = nullptr;
    std::atomic<std::size_t> movesPlanned{0};
    std::atomic<std::size_t> movesDone{0};
    bool useExchange = true;
    // Whether the counter restarts in each of the run's directories.
    Numbering numbering = Numbering::Running;
    // The window's run counts only the entries it carries out; the command line counts every
    // entry, as its table showed them.
    CounterRule counterRule = CounterRule::OnlyCarriedOut;
    // Shares out the matching of many rows with their entries; may stay null.
    WorkerPool *pool = nullptr;
    // Directories the caller has just read, by directory: the run takes a snapshot given here
    // for its own read instead of reading the directory again; its renames check each entry
    // as they would after a read of their own. Missing or null ones the run reads.
    std::vector<std::unique_ptr<DirectorySnapshot>> snapshots;
    // The decision the caller has just made over the selected rows, in row order, with the
    // snapshots given here and decidedName's new names (the command line's table). Where the
    // snapshots answer every lookup themselves, deciding again would give the same: such a
    // decision without a conflict or a refusal is carried out as it stands, and newName is not
    // asked. Any other is decided again.
    const std::vector<RowDecision> *decided = nullptr;
    std::function<std::string_view(std::size_t row)> decidedName;

    End run();

    RenameFailure failure;
    RenamePlan plan;
    ExecutionResult execution;

private:
    End decide(const OpenDirectories &dirs);
    std::string pathOf(std::size_t directory, const std::string &name) const;
};
