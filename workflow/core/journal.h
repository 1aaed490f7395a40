#pragma once

#include "workflow/core/planexecutor.h"
#include "workflow/core/renameplan.h"
#include "workflow/core/runlock.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
class WorkerPool;

// One run as the journal holds it.
struct JournalRun {
    std::int64_t id = 0;
    std::int64_t time = 0; // seconds since the epoch, when the run began
    std::string controlString;
    std::vector<std::string> directories; // path bytes, in the plan's order
    std::size_t files = 0;                // entries the run was to rename
    std::size_t steps = 0;
    std::size_t stepsDone = 0; // as last recorded: the disk may be further on
    bool finished = false;     // the run ended (completed or not) while the program ran
    bool completed = false;    // every step was carried out
    bool undone = false;
    bool undoing = false; // an undo began and never ended
    // The run needs a decision: it never finished, or its undo never did.
    bool interrupted() const { return !finished || undoing; }
};

// Where a run's entries are now, told by their identities.
struct JournalCounts {
    std::size_t atNew = 0;
    std::size_t atOld = 0;
    std::size_t atTemporary = 0;
    std::size_t elsewhere = 0; // moved or changed since, or the directory is another one
};

// An entry that an undo or a finish left alone.
struct JournalProblem {
    enum class Reason {
        Changed,          // the entry is under none of the run's names: moved or changed since
        NameTaken,        // the name it would go back to (or on to) holds another entry
        DirectoryChanged, // the directory is gone or is another one now
        Failed,           // the rename itself failed; see detail
        // A file born after the run holds the entry's name and inode number: the entry is gone.
        Replaced,
    };
    std::string path;       // where the entry should be now (directory/name), bytes
    std::string targetPath; // where it would have gone
    Reason reason = Reason::Changed;
    std::string detail; // the system's words, for Failed
};

// A plan that puts a run's entries back under their old names (or on under their new ones),
// and what it leaves alone. Each move's `row` is the index of the run's own move.
struct JournalPlan {
    RenamePlan plan;
    std::vector<JournalProblem> problems;
    std::size_t alreadyThere = 0; // entries that need no step
    // An undo's last part: entries the run replaced, from the trash back to their names.
    struct FromTrash {
        std::string trashPath;
        std::string targetPath;
    };
    std::vector<FromTrash> fromTrash;
    long runningPid = 0; // the run is still going (see JournalResult): the plan is of so far
};

struct JournalResult {
    bool ok = false; // false: nothing could be read or recorded; see error
    std::string error;
    std::size_t moved = 0; // entries the undo or the finish moved
    std::size_t alreadyThere = 0;
    std::vector<JournalProblem> problems;
    long runningPid = 0; // not ok: the run is still going in that process (-1: pid unknown)
};

// The record of rename runs, an SQLite database. The rename run writes it through
// RunJournal; the window and the command-line program read it and undo or finish runs
// through the rest. The file system is the truth: a run's steps are its intent, and each
// entry's identity tells where it is now. Not for use from two threads at once.
//
//   Journal journal;
//   std::string error;
//   if (!journal.open(Journal::defaultPath(), error)) ...   // error says why
//   for (const JournalRun &run : journal.history()) ...     // newest first
//   JournalResult r = journal.undo(journal.latestUndoable());
//   for (const JournalRun &run : journal.interruptedRuns()) // at start-up
//       journal.inspect(run.id) ... journal.undo(run.id) or journal.finishRun(run.id)
class Journal : public RunJournal {
public:
    static constexpr std::size_t keptRuns = 100;

    Journal() = default;
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;
    ~Journal() override;

    // $XDG_STATE_HOME/quillet/journal.sqlite3, or ~/.local/state/quillet/ when unset.
    static std::string defaultPath();

    // Opens or creates the database (and its directory). A damaged database is renamed
    // aside (setAsidePath says where) and a new one started. False with a reason otherwise.
    bool open(const std::string &path, std::string &error);
    bool isOpen() const { return db != nullptr; }
    void close();
    std::string setAsidePath;
    // For a short-lived process: what its runs add to the log reaches the database file when
    // the journal is next opened, not while a run or the process's end waits for it.
    void deferCheckpoints();
    // Brings what the log holds into the database file, without waiting for readers; for a
    // long-lived process that defers checkpoints, once a run has ended.
    void checkpoint();

    // The control string of the next run to begin.
    void setRunInfo(const std::string &controlString);
    // Where a long run's record is encoded as it begins; without one, on the calling thread.
    void setEncodingPool(WorkerPool *pool) { encodingPool = pool; }

    // RunJournal: the run and its steps in one transaction, then progress in batches.
    // Each failure to record says so in lastError, naming the journal's file.
    bool begin(const RenamePlan &plan, std::string &error) override;
    bool stepsDone(std::size_t count) override;
    void finish(std::size_t count, bool completed) override;
    void births(const std::vector<std::int64_t> &born) override;
    bool willTrash(std::size_t step, std::size_t directory, const std::string &name,
                   const trash::Entry &entry) override;
    bool trashed(std::size_t step, std::size_t directory, const std::string &name,
                 const trash::Entry &entry) override;
    std::string error() const override { return lastError; }
    std::int64_t currentRun() const { return runId; }
    // The last failure to record, empty when none. The reads below clear it and set it when
    // the journal could not be read, so that an empty answer is not taken for "none".
    std::string lastError;

    // Newest first, at most keptRuns.
    std::vector<JournalRun> history();
    // False when there is no such run.
    bool run(std::int64_t id, JournalRun &out);
    // The newest run not undone; 0 when none.
    std::int64_t latestUndoable();
    // Runs that need a decision (see JournalRun::interrupted), newest first.
    std::vector<JournalRun> interruptedRuns();

    JournalCounts inspect(std::int64_t id);
    // Every entry from its new or temporary name back to its old name.
    JournalPlan undoPlan(std::int64_t id);
    // Every entry from its old or temporary name on to its new name.
    JournalPlan finishPlan(std::int64_t id);

    // Carry the plans out (no entry is ever moved over another) and mark the run undone,
    // or finished. An undo then brings back from the trash what the run replaced. What was
    // left alone is in problems.
    JournalResult undo(std::int64_t id);
    JournalResult finishRun(std::int64_t id);
    // "a rename of these files is still running (pid N)", without the pid when it is unknown.
    static std::string stillRunning(long pid);

private:
    struct Move {
        std::size_t directory = 0;
        FileIdentity entry;
        std::string oldName;
        std::string newName;
        std::string temporaryName; // the run's temporary name for this entry
        bool viaTemporary = false;
    };
    struct Loaded {
        JournalRun run;
        std::vector<PlanDirectory> directories;
        std::vector<Move> moves;
    };
    enum class Where { Old, Temporary, New, Elsewhere };

    struct Trashed {
        std::int64_t step = 0;
        std::size_t directory = 0;
        std::string name;
        trash::Entry entry;
        bool intended = false; // recorded before the move, never confirmed
    };

    // The store (journal.cpp).
    bool openOnce(const std::string &path, std::string &error, bool &damaged);
    bool exec(const char *sql, std::string &error);
    bool load(std::int64_t id, Loaded &out, bool withMoves);
    // Each move's birth time, where the run recorded them.
    bool loadBirths(std::int64_t id, std::vector<Move> &moves);
    bool ids(const char *sql, std::int64_t value, std::vector<std::int64_t> &out);
    std::vector<JournalRun> runsOf(const std::vector<std::int64_t> &ids, bool running);
    std::vector<Trashed> trashedOf(std::int64_t id);
    bool setState(std::int64_t id, const char *sql, std::string &error);
    bool markUndoBegun(std::int64_t id, std::string &error);
    // Not all: the run stays undoable for what was left.
    bool markUndone(std::int64_t id, bool all, std::string &error);
    bool markFinished(std::int64_t id, bool completed, std::string &error);
    void markRestored(std::int64_t id, std::int64_t step);
    void markTrashed(std::int64_t id, std::int64_t step, bool in);
    // False, with lastError set, when a write did not go through.
    bool recorded(int code);
    // True, with lastError set, when a read ended in a failure rather than at its last row.
    bool readFailed(int code);
    std::string folder() const;
    // The journal's file and why a call failed with code.
    std::string failure(int code) const;
    std::string sqliteError(int code) const;

    // The undo and finish planner (journalplanner.cpp).
    // checkBirths: an entry found by a read of its directory is looked at again for its birth
    // time, where the executor will not (a plan only shown).
    JournalPlan planFor(const Loaded &loaded, bool forward, const std::vector<char> &excluded,
                        const std::vector<JournalProblem> &excludedWhy, bool checkBirths);
    JournalResult carryOut(std::int64_t id, bool forward);
    void restoreTrashed(std::int64_t id, const Loaded &loaded, JournalResult &result);
    void settleTrash(std::int64_t id, const Loaded &loaded);

    sqlite3 *db = nullptr;
    std::string controlString;
    WorkerPool *encodingPool = nullptr;
    std::int64_t runId = 0;
    std::string journalPath;
    std::unique_ptr<RunLock> runLock; // held while the run of runId goes on
};
