#pragma once

#include "workflow/core/renameplan.h"
#include "workflow/core/saferename.h"
#include "workflow/core/trash.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

// Why a step was not carried out.
enum class StepProblem {
    None,
    DirectoryChanged, // the directory is not the one that was read
    EntryChanged,     // the name no longer holds the entry that was listed
    SameFile,         // the name to replace is another hard link of the same file
    NotMoved,         // the rename reported success but the entry did not move
    SwappedIn,        // another entry took the name just before the rename and moved instead;
                      // see swappedIn
    System,           // the system refused; see outcome
    NoTrash,          // the entry to replace cannot go to the trash; see trashError
    NotRecorded,      // the journal cannot record the step; see journalError
};

// Records a run before its first rename and its progress after (the journal). A journal that
// cannot record stops the run before its next batch or replacement.
class RunJournal {
public:
    virtual ~RunJournal() = default;
    // False, with a reason, when the run cannot be recorded.
    virtual bool begin(const RenamePlan &plan, std::string &error) = 0;
    // Steps [0, count) are done. Called in batches, not per step. False: see error().
    virtual bool stepsDone(std::size_t count) = 0;
    // The run ended; steps [0, count) were done.
    virtual void finish(std::size_t count, bool completed) = 0;
    // Just before finish: each move's birth time as the run's checks saw it, 0 where unknown.
    virtual void births(const std::vector<std::int64_t> &born) { (void)born; }
    // Before step `step` replaces `name` in the plan's directory: the entry under `name` will go
    // to the trash as entry.filesPath, with the info file entry.infoPath already written.
    // Durable when it returns true.
    virtual bool willTrash(std::size_t step, std::size_t directory, const std::string &name,
                           const trash::Entry &entry)
    {
        (void)step, (void)directory, (void)name, (void)entry;
        return true;
    }
    // After: the entry is in the trash.
    virtual bool trashed(std::size_t step, std::size_t directory, const std::string &name,
                         const trash::Entry &entry)
    {
        (void)step, (void)directory, (void)name, (void)entry;
        return true;
    }
    // Why the last call returned false, naming the journal; empty when none did.
    virtual std::string error() const { return {}; }
};

// The plan's directories, opened once and checked against what was read.
class OpenDirectories {
public:
    OpenDirectories() = default;
    OpenDirectories(const OpenDirectories &) = delete;
    OpenDirectories &operator=(const OpenDirectories &) = delete;
    ~OpenDirectories();

    // False when one cannot be opened (error set) or is another directory now (problem
    // DirectoryChanged); failed says which.
    bool open(const std::vector<PlanDirectory> &directories);
    int fd(std::size_t directory) const { return fds[directory]; }

    std::size_t failed = 0;
    StepProblem problem = StepProblem::None;
    int error = 0;

private:
    std::vector<int> fds;
};

struct ExecutionResult {
    enum class End { Completed, Stopped, Failed };
    End end = End::Completed;
    std::size_t stepsDone = 0;
    std::size_t movesDone = 0;
    StepProblem problem = StepProblem::None;
    std::size_t failedStep = 0;
    saferename::Outcome outcome; // for System
    std::string leftAt;          // a temporary name an entry could not leave again
    std::string trashError;      // for NoTrash
    // SwappedIn: the name the entry that moved by mistake holds now; putBack when that is
    // the name it came from.
    std::string swappedIn;
    bool putBack = false;
    std::string journalError; // for NotRecorded
};

struct ExecutionControl {
    const std::atomic<bool> *stop = nullptr; // checked where no entry is under a temporary name
    std::atomic<std::size_t> *movesDone = nullptr; // progress, for another thread to read
    RunJournal *journal = nullptr;                 // begun by the caller
    // Undo and recovery: an entry found under both names of a step, as two links, is a link
    // and unlink cut short; the step is done by removing the name the entry leaves.
    bool secondLinks = false;
};

// Carries out the steps in order, each checked before and after. The only code that renames.
// What a step with `replace` finds at its target goes to the trash, never away.
ExecutionResult executePlan(const RenamePlan &plan, const OpenDirectories &dirs,
                            const ExecutionControl &control = {});

FileIdentity identityOf(const struct stat &st);
FileIdentity identityOf(const saferename::Seen &seen);
