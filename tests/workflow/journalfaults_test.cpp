// The journal under faults: a journal that cannot record stops the run, a killed replacement is
// finished or reversed from what the journal wrote ahead, and a run still going is left alone.
#include "workflow/core/journal.h"

#include "workflow/core/renamerun.h"
#include "workflow/core/runlock.h"
#include "workflow/core/saferename.h"
#include "workflow/core/sqlitefaults.h"
#include "workflow/core/syscallfaults.h"
#include "workflow/core/trash.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "tests/workflow/runbynames.h"
#include "tests/workflow/testfiles.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using testfiles::readFile;
using testfiles::writeFile;

// name=content of every entry of dir, sorted.
std::string contents(const std::string &dir)
{
    std::map<std::string, std::string> found;
    if (DIR *d = ::opendir(dir.c_str())) {
        while (const dirent *e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                found[name] = readFile(dir + '/' + name);
        }
        ::closedir(d);
    }
    std::string out;
    for (const auto &[name, content] : found)
        out += name + '=' + content + ' ';
    return out;
}

std::vector<std::string> namesIn(const std::string &dir)
{
    std::vector<std::string> found;
    if (DIR *d = ::opendir(dir.c_str())) {
        while (const dirent *e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                found.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(found.begin(), found.end());
    return found;
}

class JournalFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        base = home.path().toStdString();
        ::setenv("HOME", base.c_str(), 1);
        ::setenv("XDG_STATE_HOME", (base + "/state").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
        ASSERT_EQ(::mkdir(directory().c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((base + "/state").c_str(), 0700), 0);
    }
    void TearDown() override { saferename::hooks::beforeRename = nullptr; }

    std::string directory() const { return base + "/files"; }
    std::string at(const std::string &name) const { return directory() + '/' + name; }
    std::string trash() const { return base + "/data/Trash"; }
    // The content of every entry in the directory and in the trash, each as often as found.
    std::multiset<std::string> everyContent() const
    {
        std::multiset<std::string> all;
        std::istringstream disk(contents(directory()) + contents(trash() + "/files"));
        for (std::string entry; disk >> entry;)
            all.insert(entry.substr(entry.find('=') + 1));
        return all;
    }

    // A run over dir renaming as `names` says, every taken name replaced.
    // refusal: why the journal refused the run, which then renames nothing.
    RenameRun::End run(RunJournal *journal, const std::map<std::string, std::string> &names,
                       RenameFailure *failure = nullptr, std::string *refusal = nullptr)
    {
        RenameRun r;
        testfiles::renameByNames(r, directory(), names);
        r.ask = [](const std::string &, const std::string &) {
            RenameAnswer a;
            a.action = RenameAnswer::Action::Overwrite;
            a.forAll = true;
            return a;
        };
        r.journal = journal;
        if (refusal)
            r.journalFailed = [refusal](const std::string &why) {
                *refusal = why;
                return false;
            };
        if (auto *j = dynamic_cast<Journal *>(journal))
            j->setRunInfo("test");
        const RenameRun::End end = r.run();
        if (failure)
            *failure = r.failure;
        return end;
    }

    QTemporaryDir home;
    std::string base;
};

// Takes the rest of the file system that holds path, to the last byte.
void fill(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const std::string block(4096, 'x');
    for (std::size_t size = block.size(); size > 0; size /= 2)
        while (::write(fd, block.data(), size) > 0) {
        }
    ::close(fd);
}

// A run of `names` with the journal on a small disk of its own, in a child, that fills up at the
// first rename: the run stops for the journal, `stopped` checks what it left, and after the disk
// has room again the undo brings every file back, the trash empty again.
class JournalOnAFullDisk : public JournalFaults {
protected:
    void runOntoAFullJournal(const std::map<std::string, std::string> &names,
                             const std::function<void(const RenameFailure &)> &stopped)
    {
        const std::string before = contents(directory());
        const std::string filler = base + "/state/filler";
        const int status = testfiles::inChildWithTmpfs(base + "/state", "size=2m,mode=0700", [&] {
            Journal journal;
            std::string error;
            ASSERT_TRUE(journal.open(Journal::defaultPath(), error)) << error;
            bool filled = false;
            saferename::hooks::beforeRename = [&](const std::string &, const std::string &) {
                if (!filled)
                    fill(filler);
                filled = true;
            };
            RenameFailure failure;
            EXPECT_EQ(run(&journal, names, &failure), RenameRun::End::Failed);
            saferename::hooks::beforeRename = nullptr;
            EXPECT_EQ(failure.step, StepProblem::NotRecorded);
            stopped(failure);

            ::unlink(filler.c_str());
            journal.close();
            Journal again;
            ASSERT_TRUE(again.open(Journal::defaultPath(), error)) << error;
            const JournalResult undone = again.undo(again.latestUndoable());
            EXPECT_TRUE(undone.ok) << undone.error;
            EXPECT_TRUE(undone.problems.empty());
            EXPECT_EQ(contents(directory()), before);
            EXPECT_EQ(contents(trash() + "/files"), "");
            EXPECT_EQ(contents(trash() + "/info"), "");
        });
        testfiles::expectChildPassed(status);
    }
};

// A full disk under the journal: the run stops before its next replacement and says which
// journal.
TEST_F(JournalOnAFullDisk, AFullJournalStopsTheRunBeforeItsNextReplacement)
{
    std::map<std::string, std::string> names;
    for (int i = 0; i < 10; ++i) {
        const std::string n = std::to_string(i);
        writeFile(at("a" + n), "new" + n);
        writeFile(at("b" + n), "old" + n);
        names["a" + n] = "b" + n;
    }
    runOntoAFullJournal(names, [&](const RenameFailure &failure) {
        EXPECT_EQ(failure.journalError.rfind(Journal::defaultPath() + ": ", 0), 0u)
            << failure.journalError;
        int replaced = 0;
        for (int i = 0; i < 10; ++i)
            replaced += readFile(at("b" + std::to_string(i))).rfind("new", 0) == 0;
        // What fits in the log's room already taken is recorded; the first write that needs
        // more stops the run.
        EXPECT_LT(replaced, 10);
    });
}

// Without replacements the run stops at its next batch of progress.
TEST_F(JournalOnAFullDisk, AFullJournalStopsTheRunAtItsNextBatch)
{
    std::map<std::string, std::string> names;
    constexpr int count = 5000;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        writeFile(at("a" + n), n);
        names["a" + n] = "b" + n;
    }
    runOntoAFullJournal(names, [&](const RenameFailure &failure) {
        EXPECT_NE(failure.journalError.find(Journal::defaultPath()), std::string::npos);
        int moved = 0;
        for (int i = 0; i < count; ++i)
            moved += readFile(at("b" + std::to_string(i))) != "<missing>";
        EXPECT_GT(moved, 0);
        EXPECT_LT(moved, count);
    });
}

// Another process holds the journal's write lock: after the bounded wait the run stops.
TEST_F(JournalFaults, ALockedJournalStopsTheRunAfterABoundedWait)
{
    writeFile(at("a"), "new a");
    writeFile(at("b"), "old b");
    writeFile(at("c"), "new c");
    writeFile(at("d"), "old d");
    Journal journal;
    std::string error;
    ASSERT_TRUE(journal.open(Journal::defaultPath(), error)) << error;
    sqlite3 *other = nullptr;
    ASSERT_EQ(::sqlite3_open(Journal::defaultPath().c_str(), &other), SQLITE_OK);
    bool locked = false;
    saferename::hooks::beforeRename = [&](const std::string &, const std::string &) {
        if (!locked) {
            EXPECT_EQ(::sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr),
                      SQLITE_OK);
        }
        locked = true;
    };
    RenameFailure failure;
    EXPECT_EQ(run(&journal, {{"a", "b"}, {"c", "d"}}, &failure), RenameRun::End::Failed);
    saferename::hooks::beforeRename = nullptr;
    EXPECT_EQ(failure.step, StepProblem::NotRecorded);
    EXPECT_NE(failure.journalError.find("database is locked"), std::string::npos)
        << failure.journalError;
    EXPECT_EQ(readFile(at("d")), "old d"); // the second replacement was not made
    ::sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    ::sqlite3_close(other);

    const JournalResult undone = journal.undo(journal.latestUndoable());
    EXPECT_TRUE(undone.ok) << undone.error;
    EXPECT_EQ(contents(directory()), "a=new a b=old b c=new c d=old d ");
    EXPECT_EQ(contents(trash() + "/info"), "");
}

// Every read of the journal that fails on its way says so in lastError, naming the journal,
// rather than ending as if there were no more rows.
TEST_F(JournalFaults, AFailedReadIsSaidNotTakenForNone)
{
    writeFile(at("a"), "new b");
    writeFile(at("b"), "old b");
    Journal journal;
    std::string error;
    ASSERT_TRUE(journal.open(Journal::defaultPath(), error)) << error;
    ASSERT_EQ(run(&journal, {{"a", "b"}}), RenameRun::End::Completed);
    const std::int64_t id = journal.latestUndoable();
    ASSERT_NE(id, 0);
    // A second, newer run: a failure reading one run is not forgotten at the next.
    writeFile(at("c"), "c");
    ASSERT_EQ(run(&journal, {{"c", "d"}}), RenameRun::End::Completed);
    const std::int64_t latest = journal.latestUndoable();
    struct Case {
        const char *what;
        const char *sql;
        std::function<void()> read;
    };
    const std::vector<Case> table = {
        {"the history", "FROM runs ORDER BY id DESC",
         [&] { EXPECT_TRUE(journal.history().empty()); }},
        {"a run's directories", "FROM directories WHERE run",
         [&] { EXPECT_TRUE(journal.history().empty()); }},
        {"the latest run", "WHERE undo != ?", [&] { EXPECT_EQ(journal.latestUndoable(), 0); }},
        {"the interrupted runs", "finished = 0 OR undo",
         [&] { EXPECT_TRUE(journal.interruptedRuns().empty()); }},
        {"an undo's plan", "FROM plans WHERE run", [&] { journal.undoPlan(id); }},
        {"an undo's replaced entries", "FROM trashed WHERE run", [&] { journal.undoPlan(id); }},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.what);
        journal.lastError = "an earlier failure";
        {
            SqliteFaults faults({{SqliteCall::Step, SQLITE_IOERR, c.sql}});
            c.read();
            EXPECT_EQ(faults.hits(0), 1u);
        }
        EXPECT_EQ(journal.lastError,
                  Journal::defaultPath() + ": " + ::sqlite3_errstr(SQLITE_IOERR));
    }
    journal.lastError.clear();
    EXPECT_EQ(journal.history().size(), 2u);
    EXPECT_EQ(journal.lastError, "");
    EXPECT_EQ(journal.latestUndoable(), latest);
    EXPECT_EQ(journal.undoPlan(id).fromTrash.size(), 1u);
    EXPECT_EQ(journal.lastError, "");
    EXPECT_EQ(contents(directory()), "b=new b d=c ");
}
// A run still going in another process: its undo and its recovery refuse and say who runs it.
TEST_F(JournalFaults, UndoOfARunStillGoingRefuses)
{
    writeFile(at("a"), "a");
    int toParent[2], toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    ::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Journal journal;
        std::string error;
        if (!journal.open(Journal::defaultPath(), error))
            ::_exit(2);
        saferename::hooks::beforeRename = [&](const std::string &, const std::string &) {
            char byte = 'r';
            (void)!::write(toParent[1], &byte, 1);
            (void)!::read(toChild[0], &byte, 1); // until the parent has tried
        };
        run(&journal, {{"a", "b"}});
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(toParent[0], &byte, 1), 1);
    Journal journal;
    std::string error;
    ASSERT_TRUE(journal.open(Journal::defaultPath(), error)) << error;
    const std::int64_t id = journal.latestUndoable();
    ASSERT_NE(id, 0);
    EXPECT_TRUE(journal.interruptedRuns().empty()); // running, not interrupted
    const JournalResult undone = journal.undo(id);
    EXPECT_FALSE(undone.ok);
    EXPECT_EQ(undone.runningPid, long(child));
    EXPECT_EQ(undone.error,
              "a rename of these files is still running (pid " + std::to_string(child) + ")");
    const JournalResult finished = journal.finishRun(id);
    EXPECT_EQ(finished.runningPid, long(child));
    ASSERT_EQ(::write(toChild[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(contents(directory()), "b=a ");
    // Once it ended, the undo goes ahead.
    const JournalResult after = journal.undo(id);
    EXPECT_TRUE(after.ok) << after.error;
    EXPECT_EQ(contents(directory()), "a=a ");
}

// The lock of a run going on in this very process is seen too: the window's own run is never
// taken for an interrupted one, however the timing falls.
TEST_F(JournalFaults, ARunOfThisProcessIsSeenAsRunning)
{
    writeFile(at("a"), "a");
    Journal journal;
    std::string error;
    ASSERT_TRUE(journal.open(Journal::defaultPath(), error)) << error;
    bool looked = false;
    saferename::hooks::beforeRename = [&](const std::string &, const std::string &) {
        if (looked)
            return;
        looked = true;
        Journal other;
        std::string why;
        ASSERT_TRUE(other.open(Journal::defaultPath(), why)) << why;
        EXPECT_TRUE(other.interruptedRuns().empty());
        EXPECT_EQ(other.undoPlan(journal.currentRun()).runningPid, long(::getpid()));
        const JournalResult undone = other.undo(journal.currentRun());
        EXPECT_FALSE(undone.ok);
        EXPECT_EQ(undone.runningPid, long(::getpid()));
    };
    EXPECT_EQ(run(&journal, {{"a", "b"}}), RenameRun::End::Completed);
    EXPECT_TRUE(looked);
    EXPECT_EQ(contents(directory()), "b=a ");
}

// A run whose lock is held but whose pid cannot be read (not written yet, or garbage) is going
// all the same: it is no interrupted run, and its undo refuses without naming a pid.
TEST_F(JournalFaults, ARunWhosePidCannotBeReadIsStillRunning)
{
    writeFile(at("a"), "a");
    Journal journal;
    std::string error;
    ASSERT_TRUE(journal.open(Journal::defaultPath(), error)) << error;
    bool looked = false;
    saferename::hooks::beforeRename = [&](const std::string &, const std::string &) {
        if (looked)
            return;
        looked = true;
        const std::string folder = base + "/state/quillet";
        writeFile(folder + "/run-" + std::to_string(journal.currentRun()) + ".lock", "");
        ASSERT_EQ(RunLock::holder(folder, journal.currentRun()), -1);
        Journal other;
        std::string why;
        ASSERT_TRUE(other.open(Journal::defaultPath(), why)) << why;
        EXPECT_TRUE(other.interruptedRuns().empty());
        const JournalResult undone = other.undo(journal.currentRun());
        EXPECT_FALSE(undone.ok);
        EXPECT_EQ(undone.runningPid, -1);
    };
    EXPECT_EQ(run(&journal, {{"a", "b"}}), RenameRun::End::Completed);
    EXPECT_TRUE(looked);
    EXPECT_EQ(contents(directory()), "b=a ");
}

// Whatever the lock file holds, only a lock held says a run is going; its pid is taken only
// when the file holds a pid and nothing else.
TEST_F(JournalFaults, RunLockFileContents)
{
    const std::string folder = base + "/locks";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    EXPECT_EQ(RunLock::holder(folder, 1), 0) << "no lock file";
    struct Case {
        const char *what;
        std::string text;
        long pid;
    };
    const std::vector<Case> cases{
        {"its pid", "4242", 4242},
        {"with a newline", "4242\n", 4242},
        {"empty: not written yet", "", -1},
        {"garbage", "run\x01\xff", -1},
        {"digits then garbage", "42x", -1},
        {"negative", "-42", -1},
        {"zero", "0", -1},
        {"too large for a pid", "99999999999999999999", -1},
        {"oversized", std::string(1 << 20, '7'), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto lock = RunLock::take(folder, 1, error);
        ASSERT_TRUE(lock) << error;
        const std::vector<std::string> files = namesIn(folder);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(RunLock::holder(folder, 1), long(::getpid()));
        writeFile(folder + '/' + files[0], c.text);
        EXPECT_EQ(RunLock::holder(folder, 1), c.pid);
        lock.reset();
        // A killed run's file, whatever it says, is held by no one.
        writeFile(folder + '/' + files[0], c.text);
        EXPECT_EQ(RunLock::holder(folder, 1), 0);
        ::unlink((folder + '/' + files[0]).c_str());
    }
}

// Forwards to the journal and kills the process at the chosen one of its calls or of the
// renames, as a crash there would.
class KillingJournal : public RunJournal {
public:
    KillingJournal(Journal &journal, int killAt) : journal(journal), left(killAt) {}
    void tick()
    {
        if (--left == 0)
            ::raise(SIGKILL);
    }
    bool begin(const RenamePlan &plan, std::string &error) override
    {
        return journal.begin(plan, error);
    }
    bool stepsDone(std::size_t count) override { return journal.stepsDone(count); }
    void finish(std::size_t count, bool completed) override { journal.finish(count, completed); }
    bool willTrash(std::size_t step, std::size_t directory, const std::string &name,
                   const trash::Entry &entry) override
    {
        const bool ok = journal.willTrash(step, directory, name, entry);
        tick(); // recorded, nothing moved yet
        return ok;
    }
    bool trashed(std::size_t step, std::size_t directory, const std::string &name,
                 const trash::Entry &entry) override
    {
        tick(); // in the trash, not confirmed
        return journal.trashed(step, directory, name, entry);
    }

private:
    Journal &journal;
    int left;
};

// Killed at random points of a run with replacements (a fixed seed, a bounded count), the
// writing of each .trashinfo among them: after the undo every file is back with its content and
// the trash holds nothing of the run; after the finish each pair is either as it was or
// replaced with the old one in the trash, and every .trashinfo stands for an entry.
TEST_F(JournalFaults, KilledDuringReplacementsThenUndoOrFinish)
{
    std::mt19937 random(27);
    // Each replacement has seven points (info file opened, written, synced; recorded; exchanged;
    // in the trash; confirmed), the plain rename one.
    std::uniform_int_distribution<int> point(1, 30);
    int killed = 0;
    for (int round = 0; round < 20; ++round) {
        const int killAt = point(random);
        const bool undoIt = round % 2 == 0;
        SCOPED_TRACE("kill at " + std::to_string(killAt) + (undoIt ? ", undo" : ", finish"));
        QDir(QString::fromStdString(directory())).removeRecursively();
        QDir(QString::fromStdString(trash())).removeRecursively();
        ::unlink(Journal::defaultPath().c_str());
        ASSERT_EQ(::mkdir(directory().c_str(), 0755), 0);
        std::map<std::string, std::string> names;
        for (int i = 0; i < 4; ++i) {
            const std::string n = std::to_string(i);
            writeFile(at("a" + n), "new" + n);
            writeFile(at("b" + n), "old" + n);
            names["a" + n] = "b" + n;
        }
        writeFile(at("p"), "plain");
        names["p"] = "q";
        const std::string before = contents(directory());

        ::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Journal journal;
            std::string error;
            if (!journal.open(Journal::defaultPath(), error))
                ::_exit(2);
            journal.setRunInfo("test");
            KillingJournal killing(journal, killAt);
            saferename::hooks::beforeRename = [&](const std::string &, const std::string &) {
                killing.tick();
            };
            // The info file made and empty, written, synced.
            std::vector<SyscallFault> points;
            for (const Syscall call : {Syscall::Write, Syscall::Fsync, Syscall::Close}) {
                points.emplace_back(call);
                points.back().before = [&] { killing.tick(); };
            }
            SyscallFaults faults(points);
            run(&killing, names);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
        killed += WIFSIGNALED(status);

        Journal journal;
        std::string error;
        ASSERT_TRUE(journal.open(Journal::defaultPath(), error)) << error;
        const std::int64_t id = journal.latestUndoable();
        ASSERT_NE(id, 0);
        const JournalResult result = undoIt ? journal.undo(id) : journal.finishRun(id);
        ASSERT_TRUE(result.ok) << result.error;
        std::string infos, trashed;
        for (const std::string &info : namesIn(trash() + "/info"))
            infos += info.substr(0, info.size() - std::strlen(".trashinfo")) + ' ';
        for (const std::string &file : namesIn(trash() + "/files"))
            trashed += file + ' ';
        EXPECT_EQ(infos, trashed) << "a .trashinfo without its entry, or the other way round";
        if (undoIt) {
            EXPECT_TRUE(result.problems.empty());
            EXPECT_EQ(contents(directory()), before);
            EXPECT_EQ(trashed, "");
        } else {
            // Each pair as it was, or replaced with its old entry in the trash; p moved on.
            std::string expected;
            const std::vector<std::string> inTrash = namesIn(trash() + "/files");
            std::multiset<std::string> trashContents;
            for (const std::string &name : inTrash)
                trashContents.insert(readFile(trash() + "/files/" + name));
            for (int i = 0; i < 4; ++i) {
                const std::string n = std::to_string(i);
                const bool replaced = trashContents.count("old" + n) == 1;
                expected += replaced ? "" : "a" + n + "=new" + n + ' ';
            }
            for (int i = 0; i < 4; ++i) {
                const std::string n = std::to_string(i);
                const bool replaced = trashContents.count("old" + n) == 1;
                expected += "b" + n + '=' + (replaced ? "new" : "old") + n + ' ';
            }
            expected += "q=plain ";
            EXPECT_EQ(contents(directory()), expected);
            for (const std::string &content : trashContents)
                EXPECT_TRUE(content.rfind("old", 0) == 0 && trashContents.count(content) == 1)
                    << "in the trash: " << content;
        }
        EXPECT_FALSE(testing::Test::HasFailure()) << "round " << round;
        if (testing::Test::HasFailure())
            break;
    }
    EXPECT_GE(killed, 15) << "most rounds end in a kill";
}

// A replacement recorded ahead whose exchange was refused moved nothing: the dry undo lists
// nothing from the trash and leaves nothing alone.
TEST_F(JournalFaults, AReplacementNeverMadeIsNoProblemOfTheUndo)
{
    writeFile(at("a"), "new a");
    writeFile(at("b"), "old b");
    Journal journal;
    std::string error;
    ASSERT_TRUE(journal.open(Journal::defaultPath(), error)) << error;
    SyscallFault refused{Syscall::Renameat2, EACCES, "b"};
    refused.flags = RENAME_EXCHANGE;
    {
        SyscallFaults faults({refused});
        EXPECT_EQ(run(&journal, {{"a", "b"}}), RenameRun::End::Failed);
        EXPECT_EQ(faults.hits(0), 1u);
    }
    const JournalPlan plan = journal.undoPlan(journal.latestUndoable());
    EXPECT_TRUE(plan.fromTrash.empty());
    EXPECT_TRUE(plan.problems.empty()) << plan.problems.size();
    EXPECT_EQ(contents(directory()), "a=new a b=old b ");
}

// A replacement through the moving entry's temporary name, stopped after its exchange: the
// replaced entry is under that temporary name, and the finish takes it from there to the trash.
TEST_F(JournalFaults, FinishTakesTheReplacedEntryFromTheTemporaryName)
{
    writeFile(at("a"), "new");
    writeFile(at("b"), "old");
    struct stat st {};
    ASSERT_EQ(::stat(directory().c_str(), &st), 0);
    RenamePlan plan;
    plan.directories.push_back(PlanDirectory{directory(), identityOf(st)});
    PlanMove move;
    move.oldName = "a";
    move.newName = "b";
    move.replace = true;
    move.viaTemporary = true;
    ASSERT_EQ(::lstat(at("a").c_str(), &st), 0);
    move.entry = identityOf(st);
    plan.moves.push_back(move);
    planSteps(plan, "t");
    ASSERT_EQ(plan.steps.size(), 2u);
    const std::string temporary = plan.moves[0].temporaryName;
    {
        Journal journal;
        std::string error;
        ASSERT_TRUE(journal.open(Journal::defaultPath(), error)) << error;
        ASSERT_TRUE(journal.begin(plan, error)) << error;
        ASSERT_EQ(::rename(at("a").c_str(), at(temporary).c_str()), 0);
        trash::Place place;
        ASSERT_TRUE(trash::find(directory(), std::uint64_t(st.st_dev), place, error)) << error;
        trash::Entry entry;
        ASSERT_EQ(::lstat(at("b").c_str(), &st), 0);
        entry.entry = identityOf(st);
        ASSERT_EQ(
            trash::reserve(place, "b", entry, error,
                           [&](const trash::Entry &e) { return journal.willTrash(1, 0, "b", e); }),
            trash::Reserved::Done)
            << error;
        ASSERT_EQ(::renameat2(AT_FDCWD, at(temporary).c_str(), AT_FDCWD, at("b").c_str(),
                              RENAME_EXCHANGE),
                  0);
    } // killed here: neither in the trash nor confirmed, the run unfinished
    Journal journal;
    std::string error;
    ASSERT_TRUE(journal.open(Journal::defaultPath(), error)) << error;
    ASSERT_EQ(journal.interruptedRuns().size(), 1u);
    const JournalResult finished = journal.finishRun(journal.interruptedRuns().front().id);
    EXPECT_TRUE(finished.ok) << finished.error;
    EXPECT_TRUE(finished.problems.empty());
    EXPECT_EQ(contents(directory()), "b=new ");
    EXPECT_EQ(contents(trash() + "/files"), "b=old ");
    EXPECT_EQ(namesIn(trash() + "/info"), std::vector<std::string>{"b.trashinfo"});
}

// Killed after the record and before the info file: the name it recorded is taken by another
// program's entry before the undo, which leaves that entry alone and says nothing of it.
TEST_F(JournalFaults, KilledBeforeTheInfoFileThenTheNameIsTakenInTheTrash)
{
    writeFile(at("a"), "new");
    writeFile(at("b"), "old");
    ::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Journal journal;
        std::string error;
        if (!journal.open(Journal::defaultPath(), error))
            ::_exit(2);
        KillingJournal killing(journal, 1);
        run(&killing, {{"a", "b"}});
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(namesIn(trash() + "/info"), std::vector<std::string>{});
    const std::string theirs = trash::infoText("/elsewhere/b", 0);
    writeFile(trash() + "/info/b.trashinfo", theirs);
    writeFile(trash() + "/files/b", "someone's");

    Journal journal;
    std::string error;
    ASSERT_TRUE(journal.open(Journal::defaultPath(), error)) << error;
    const std::int64_t id = journal.latestUndoable();
    const JournalResult undone = journal.undo(id);
    EXPECT_TRUE(undone.ok) << undone.error;
    EXPECT_TRUE(undone.problems.empty());
    EXPECT_EQ(contents(directory()), "a=new b=old ");
    EXPECT_EQ(readFile(trash() + "/info/b.trashinfo"), theirs);
    EXPECT_EQ(readFile(trash() + "/files/b"), "someone's");
    EXPECT_EQ(journal.latestUndoable(), 0) << "undone in full";
}

// The dry run of an undo lists only what is still in the trash; the rest it leaves alone.
TEST_F(JournalFaults, UndoPlanListsOnlyWhatIsStillInTheTrash)
{
    writeFile(at("a"), "new a");
    writeFile(at("b"), "old b");
    writeFile(at("c"), "new c");
    writeFile(at("d"), "old d");
    Journal journal;
    std::string error;
    ASSERT_TRUE(journal.open(Journal::defaultPath(), error)) << error;
    ASSERT_EQ(run(&journal, {{"a", "b"}, {"c", "d"}}), RenameRun::End::Completed);
    ASSERT_EQ(::unlink((trash() + "/files/d").c_str()), 0);
    const JournalPlan plan = journal.undoPlan(journal.latestUndoable());
    ASSERT_EQ(plan.fromTrash.size(), 1u);
    EXPECT_EQ(plan.fromTrash[0].trashPath, trash() + "/files/b");
    ASSERT_EQ(plan.problems.size(), 1u);
    EXPECT_EQ(plan.problems[0].path, trash() + "/files/d");
    EXPECT_EQ(plan.problems[0].reason, JournalProblem::Reason::Changed);
}

// The journal's SQLite calls made to fail at one recording point after another. Each case
// starts afresh: no files, no trash, no journal.
class JournalRecords : public JournalFaults {
protected:
    void reset()
    {
        QDir(QString::fromStdString(directory())).removeRecursively();
        QDir(QString::fromStdString(trash())).removeRecursively();
        ::unlink(Journal::defaultPath().c_str());
        ASSERT_EQ(::mkdir(directory().c_str(), 0755), 0);
    }
    // a<i> to be renamed to b<i>; with replacing, each b<i> is there and is replaced.
    std::map<std::string, std::string> numbered(int count, bool replacing)
    {
        std::map<std::string, std::string> names;
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            writeFile(at("a" + n), "new" + n);
            if (replacing)
                writeFile(at("b" + n), "old" + n);
            names["a" + n] = "b" + n;
        }
        return names;
    }
    // How many of the renames were carried out.
    int moved(int count, bool replacing)
    {
        int done = 0;
        for (int i = 0; i < count; ++i) {
            const std::string now = readFile(at("b" + std::to_string(i)));
            done += replacing ? now.rfind("new", 0) == 0 : now != "<missing>";
        }
        return done;
    }
    static std::string named(int code)
    {
        return Journal::defaultPath() + ": " + ::sqlite3_errstr(code);
    }
    void expectTrashEmpty()
    {
        EXPECT_EQ(contents(trash() + "/files"), "");
        EXPECT_EQ(contents(trash() + "/info"), "");
    }
};

SqliteFault nth(SqliteCall call, int code, const std::string &sql, unsigned from)
{
    SqliteFault f{call, code, sql};
    f.from = from;
    return f;
}

// A run whose journal fails to record: refused before its first rename when the run itself
// cannot be recorded, else stopped before its next replacement or batch with the journal's
// file and reason; a failed record of its end is said too. Nothing is lost, and an undo
// afterwards brings every file back.
TEST_F(JournalRecords, ARunStopsAtTheRecordThatFailed)
{
    using End = RenameRun::End;
    struct Case {
        const char *what;
        SqliteFault fault;
        int files;
        bool replacing;
        End end;
        int moved; // renames carried out before the run stopped
    };
    const std::vector<Case> table = {
        {"run start, its transaction",
         {SqliteCall::Exec, SQLITE_BUSY, "BEGIN IMMEDIATE"},
         3,
         true,
         End::Aborted,
         0},
        {"run start, its row",
         {SqliteCall::Step, SQLITE_FULL, "INSERT INTO runs"},
         3,
         true,
         End::Aborted,
         0},
        {"run start, its directories",
         {SqliteCall::Prepare, SQLITE_CORRUPT, "INSERT INTO directories"},
         3,
         true,
         End::Aborted,
         0},
        {"run start, its moves",
         {SqliteCall::Step, SQLITE_IOERR, "INSERT INTO plans"},
         3,
         true,
         End::Aborted,
         0},
        {"run start, its commit",
         {SqliteCall::Exec, SQLITE_BUSY, "COMMIT"},
         3,
         true,
         End::Aborted,
         0},
        {"first replacement's write-ahead",
         {SqliteCall::Step, SQLITE_FULL, "INTO trashed VALUES"},
         3,
         true,
         End::Failed,
         0},
        {"second replacement's write-ahead",
         nth(SqliteCall::Step, SQLITE_IOERR, "INTO trashed VALUES", 2), 3, true, End::Failed, 1},
        {"write-ahead made durable", nth(SqliteCall::Exec, SQLITE_IOERR, "synchronous=FULL", 2), 3,
         true, End::Failed, 0},
        {"replacement confirmed",
         {SqliteCall::Step, SQLITE_FULL, "UPDATE trashed SET restored"},
         3,
         true,
         End::Failed,
         1},
        {"a batch of progress",
         {SqliteCall::Step, SQLITE_BUSY, "SET done = ? WHERE"},
         5000,
         false,
         End::Failed,
         4096},
        {"the run's end",
         {SqliteCall::Step, SQLITE_FULL, "finished = 1, completed"},
         3,
         true,
         End::Completed,
         3},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.what);
        reset();
        const std::map<std::string, std::string> names = numbered(c.files, c.replacing);
        const std::string before = contents(directory());
        const std::multiset<std::string> originals = everyContent();
        RenameFailure failure;
        std::string refusal;
        {
            Journal journal;
            std::string error;
            ASSERT_TRUE(journal.open(Journal::defaultPath(), error)) << error;
            SqliteFaults faults({c.fault});
            EXPECT_EQ(run(&journal, names, &failure, &refusal), c.end);
            EXPECT_EQ(faults.hits(0), 1u);
            switch (c.end) {
            case End::Aborted:
                EXPECT_EQ(refusal, named(c.fault.code));
                break;
            case End::Failed:
                EXPECT_EQ(failure.step, StepProblem::NotRecorded);
                EXPECT_EQ(failure.journalError, named(c.fault.code));
                break;
            default:
                EXPECT_EQ(journal.lastError, named(c.fault.code));
                break;
            }
        }
        EXPECT_EQ(moved(c.files, c.replacing), c.moved);
        EXPECT_EQ(everyContent(), originals);

        Journal again;
        std::string error;
        ASSERT_TRUE(again.open(Journal::defaultPath(), error)) << error;
        const std::int64_t id = again.latestUndoable();
        if (c.end == End::Aborted) {
            EXPECT_EQ(id, 0) << "a refused run left a record";
            EXPECT_EQ(contents(directory()), before);
            continue;
        }
        ASSERT_NE(id, 0);
        // A stopped run's end is recorded; an end that was not shows it as unfinished.
        EXPECT_EQ(again.interruptedRuns().size(), c.end == End::Completed ? 1u : 0u);
        const JournalResult undone = again.undo(id);
        EXPECT_TRUE(undone.ok) << undone.error;
        EXPECT_TRUE(undone.problems.empty());
        EXPECT_EQ(contents(directory()), before);
        expectTrashEmpty();
    }
}

// An undo whose journal fails to read or record says so, naming the journal, and never marks
// the run undone: nothing moves when the failure comes first, and what moved is once on disk
// or in the trash. An undo afterwards finishes the work.
TEST_F(JournalRecords, AnUndoThatCannotRecordNeverMarksTheRunUndone)
{
    enum class Disk { AsTheRunLeftIt, Back, Partly };
    struct Case {
        const char *what;
        SqliteFault fault;
        Disk disk;
    };
    const std::vector<Case> table = {
        {"its beginning", {SqliteCall::Step, SQLITE_BUSY, "SET undo = 1"}, Disk::AsTheRunLeftIt},
        {"its beginning made durable",
         {SqliteCall::Exec, SQLITE_IOERR, "synchronous=FULL"},
         Disk::AsTheRunLeftIt},
        {"reading the run",
         {SqliteCall::Step, SQLITE_IOERR, "FROM runs WHERE id"},
         Disk::AsTheRunLeftIt},
        // Each row read is a step: the first read gives two rows and its end, then the second.
        {"reading what it replaced, after a row",
         nth(SqliteCall::Step, SQLITE_CORRUPT, "FROM trashed WHERE run", 2), Disk::AsTheRunLeftIt},
        {"reading what to bring back from the trash, after a row",
         nth(SqliteCall::Step, SQLITE_CORRUPT, "FROM trashed WHERE run", 5), Disk::Partly},
        {"an entry back from the trash",
         {SqliteCall::Step, SQLITE_FULL, "SET restored = ?"},
         Disk::Back},
        {"marking it undone", {SqliteCall::Step, SQLITE_FULL, "SET undo = 2"}, Disk::Back},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.what);
        reset();
        std::map<std::string, std::string> names = numbered(2, true);
        writeFile(at("p"), "plain");
        names["p"] = "q";
        const std::string before = contents(directory());
        const std::multiset<std::string> originals = everyContent();
        Journal journal;
        std::string error;
        ASSERT_TRUE(journal.open(Journal::defaultPath(), error)) << error;
        ASSERT_EQ(run(&journal, names), RenameRun::End::Completed);
        const std::string after = contents(directory());
        const std::int64_t id = journal.latestUndoable();
        {
            SqliteFaults faults({c.fault});
            const JournalResult undone = journal.undo(id);
            EXPECT_EQ(faults.hits(0), 1u);
            EXPECT_FALSE(undone.ok);
            EXPECT_EQ(undone.error, named(c.fault.code));
        }
        EXPECT_EQ(everyContent(), originals);
        switch (c.disk) {
        case Disk::AsTheRunLeftIt:
            EXPECT_EQ(contents(directory()), after);
            break;
        case Disk::Back:
            EXPECT_EQ(contents(directory()), before);
            break;
        case Disk::Partly:
            EXPECT_EQ(contents(directory()), "a0=new0 a1=new1 b1=old1 p=plain ");
            break;
        }
        JournalRun recorded;
        ASSERT_TRUE(journal.run(id, recorded));
        EXPECT_FALSE(recorded.undone);
        EXPECT_EQ(journal.latestUndoable(), id);

        const JournalResult again = journal.undo(id);
        EXPECT_TRUE(again.ok) << again.error;
        EXPECT_TRUE(again.problems.empty());
        EXPECT_EQ(contents(directory()), before);
        expectTrashEmpty();
        ASSERT_TRUE(journal.run(id, recorded));
        EXPECT_TRUE(recorded.undone);
    }
}

// A run interrupted after its last replacement went to the trash unconfirmed, and before its
// end was recorded. Its recovery, undo or finish, when the journal fails: the run stays
// interrupted, nothing is lost, and the next recovery completes it.
TEST_F(JournalRecords, ARecoveryThatCannotRecordLeavesTheRunInterrupted)
{
    enum class Recovery { Undo, Finish, Both };
    struct Case {
        const char *what;
        SqliteFault fault;
        Recovery recovery;
    };
    const std::vector<Case> table = {
        {"settling the unconfirmed replacement",
         {SqliteCall::Step, SQLITE_FULL, "UPDATE trashed SET restored"},
         Recovery::Both},
        {"reading the replacements",
         {SqliteCall::Step, SQLITE_IOERR, "FROM trashed WHERE run"},
         Recovery::Both},
        {"marking it finished", {SqliteCall::Step, SQLITE_FULL, "done = steps"}, Recovery::Finish},
        {"marking it undone", {SqliteCall::Step, SQLITE_BUSY, "SET undo = 2"}, Recovery::Undo},
    };
    for (const Case &c : table)
        for (const bool undoIt : {true, false}) {
            if (c.recovery != Recovery::Both && (c.recovery == Recovery::Undo) != undoIt)
                continue;
            SCOPED_TRACE(std::string(c.what) + (undoIt ? ", undo" : ", finish"));
            reset();
            const std::map<std::string, std::string> names = numbered(2, true);
            const std::string before = contents(directory());
            const std::multiset<std::string> originals = everyContent();
            {
                Journal journal;
                std::string error;
                ASSERT_TRUE(journal.open(Journal::defaultPath(), error)) << error;
                SqliteFaults faults(
                    {nth(SqliteCall::Step, SQLITE_FULL, "UPDATE trashed SET restored", 2),
                     {SqliteCall::Step, SQLITE_FULL, "finished = 1, completed"}});
                ASSERT_EQ(run(&journal, names), RenameRun::End::Completed);
                ASSERT_EQ(faults.hits(0) + faults.hits(1), 2u);
            }
            Journal journal;
            std::string error;
            ASSERT_TRUE(journal.open(Journal::defaultPath(), error)) << error;
            ASSERT_EQ(journal.interruptedRuns().size(), 1u);
            const std::int64_t id = journal.interruptedRuns().front().id;
            const auto recover = [&] { return undoIt ? journal.undo(id) : journal.finishRun(id); };
            {
                SqliteFaults faults({c.fault});
                const JournalResult r = recover();
                EXPECT_EQ(faults.hits(0), 1u);
                EXPECT_FALSE(r.ok);
                EXPECT_EQ(r.error, named(c.fault.code));
            }
            EXPECT_EQ(everyContent(), originals);
            EXPECT_EQ(journal.interruptedRuns().size(), 1u) << "marked as decided";

            const JournalResult r = recover();
            EXPECT_TRUE(r.ok) << r.error;
            EXPECT_TRUE(r.problems.empty());
            EXPECT_TRUE(journal.interruptedRuns().empty());
            if (undoIt) {
                EXPECT_EQ(contents(directory()), before);
                expectTrashEmpty();
            } else {
                EXPECT_EQ(contents(directory()), "b0=new0 b1=new1 ");
                EXPECT_EQ(contents(trash() + "/files"), "b0=old0 b1=old1 ");
                EXPECT_EQ(namesIn(trash() + "/info"),
                          (std::vector<std::string>{"b0.trashinfo", "b1.trashinfo"}));
            }
        }
}

} // namespace
