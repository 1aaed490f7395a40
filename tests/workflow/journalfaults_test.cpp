// The journal under faults: a journal that cannot record stops the run, a killed replacement is
// finished or reversed from what the journal wrote ahead, and a run still going is left alone.
#include "workflow/core/journal.h"

#include "workflow/core/renamerun.h"
#include "workflow/core/runlock.h"
#include "workflow/core/saferename.h"
#include "workflow/core/syscallfaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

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

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<missing>";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string &path, const std::string &content)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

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

    // A run over dir renaming as `names` says, every taken name replaced.
    RenameRun::End run(RunJournal *journal, const std::map<std::string, std::string> &names,
                       RenameFailure *failure = nullptr)
    {
        RenameRun r;
        struct stat st {};
        EXPECT_EQ(::stat(directory().c_str(), &st), 0);
        r.directories.push_back(PlanDirectory{directory(), identityOf(st)});
        for (const auto &[from, to] : names) {
            RenameRow row;
            row.name = from;
            row.selected = true;
            r.rows.push_back(row);
        }
        r.newName = [&names](const std::string &name, const std::string &, int) {
            return RenameRun::NewName{names.at(name), false};
        };
        r.ask = [](const std::string &, const std::string &) {
            RenameAnswer a;
            a.action = RenameAnswer::Action::Overwrite;
            a.forAll = true;
            return a;
        };
        r.journal = journal;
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

// In a child with the journal on a tmpfs of its own; exit 77 where no mount is possible.
int inChildWithSmallState(const std::function<void()> &body)
{
    ::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const char *state = std::getenv("XDG_STATE_HOME");
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", state, "tmpfs", 0, "size=2m,mode=0700") != 0)
            ::_exit(77);
        body();
        ::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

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

// A full disk under the journal: the run stops before its next replacement, says which
// journal, and the undo afterwards brings every file back, the trash empty again.
TEST_F(JournalFaults, AFullJournalStopsTheRunBeforeItsNextReplacement)
{
    std::map<std::string, std::string> names;
    for (int i = 0; i < 10; ++i) {
        const std::string n = std::to_string(i);
        writeFile(at("a" + n), "new" + n);
        writeFile(at("b" + n), "old" + n);
        names["a" + n] = "b" + n;
    }
    const std::string before = contents(directory());
    const std::string filler = base + "/state/filler";
    const int status = inChildWithSmallState([&] {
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
        EXPECT_EQ(failure.journalError.rfind(Journal::defaultPath() + ": ", 0), 0u)
            << failure.journalError;
        int replaced = 0;
        for (int i = 0; i < 10; ++i)
            replaced += readFile(at("b" + std::to_string(i))).rfind("new", 0) == 0;
        // What fits in the log's room already taken is recorded; the first write that needs
        // more stops the run.
        EXPECT_LT(replaced, 10);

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
    if (status == 77)
        GTEST_SKIP() << "cannot mount a tmpfs in a private mount namespace here";
    EXPECT_EQ(status, 0) << "the child's failures are printed above";
}

// Without replacements the run stops at its next batch of progress.
TEST_F(JournalFaults, AFullJournalStopsTheRunAtItsNextBatch)
{
    std::map<std::string, std::string> names;
    constexpr int count = 5000;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        writeFile(at("a" + n), n);
        names["a" + n] = "b" + n;
    }
    const std::string before = contents(directory());
    const std::string filler = base + "/state/filler";
    const int status = inChildWithSmallState([&] {
        Journal journal;
        std::string error;
        ASSERT_TRUE(journal.open(Journal::defaultPath(), error)) << error;
        bool filled = false;
        saferename::hooks::beforeRename = [&](const std::string &, const std::string &) {
            if (!filled)
                fill(filler);
            filled = true;
        };
        RenamePlan plan;
        RenameFailure failure;
        EXPECT_EQ(run(&journal, names, &failure), RenameRun::End::Failed);
        saferename::hooks::beforeRename = nullptr;
        EXPECT_EQ(failure.step, StepProblem::NotRecorded);
        EXPECT_NE(failure.journalError.find(Journal::defaultPath()), std::string::npos);
        int moved = 0;
        for (int i = 0; i < count; ++i)
            moved += readFile(at("b" + std::to_string(i))) != "<missing>";
        EXPECT_GT(moved, 0);
        EXPECT_LT(moved, count);

        ::unlink(filler.c_str());
        journal.close();
        Journal again;
        ASSERT_TRUE(again.open(Journal::defaultPath(), error)) << error;
        const JournalResult undone = again.undo(again.latestUndoable());
        EXPECT_TRUE(undone.ok) << undone.error;
        EXPECT_TRUE(undone.problems.empty());
        EXPECT_EQ(contents(directory()), before);
    });
    if (status == 77)
        GTEST_SKIP() << "cannot mount a tmpfs in a private mount namespace here";
    EXPECT_EQ(status, 0) << "the child's failures are printed above";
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
        if (!locked)
            EXPECT_EQ(::sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr),
                      SQLITE_OK);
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
        const JournalResult undone = other.undo(journal.currentRun());
        EXPECT_FALSE(undone.ok);
        EXPECT_EQ(undone.runningPid, long(::getpid()));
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
            std::string expected, expectedTrash;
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

} // namespace
