#include "workflow/core/planexecutor.h"

#include "workflow/core/movedirectory.h"
#include "workflow/core/syscallfaults.h"

#include "../temporaryhome.h"
#include "../testcasename.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Move {
    std::string from, to;
    bool replace = false;
    bool viaTemporary = false;
};

// Plans over real files, carried out with faults planted in chosen system calls. The
// directory is in the temporary home, so that replaced files go to its trash.
class ExecutorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(trashRoot())));
    }

    std::string directory() const { return QFile::encodeName(dir.path()).toStdString(); }
    std::string path(const std::string &name) const { return directory() + '/' + name; }
    std::string trashRoot() const
    {
        return QFile::encodeName(home.path()).toStdString() + "/.local/share/Trash";
    }
    void write(const std::string &name, const std::string &content) const
    {
        QFile f(QString::fromStdString(path(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content.data(), qint64(content.size()));
    }
    void files(std::initializer_list<std::string> names) const
    {
        for (const std::string &name : names)
            write(name, name);
    }
    // Puts a new file holding content in the place of name: another inode.
    void replaceWithNew(const std::string &name, const std::string &content) const
    {
        write(".new", content);
        ASSERT_EQ(::rename(path(".new").c_str(), path(name).c_str()), 0);
    }
    // Moves name away to `away` and puts a new file holding "intruder" in its place.
    void swapIn(const std::string &name, const std::string &away) const
    {
        ASSERT_EQ(::rename(path(name).c_str(), path(away).c_str()), 0);
        write(name, "intruder");
    }
    static std::string listing(const std::string &folder)
    {
        std::string out;
        const QDir d(QString::fromStdString(folder));
        for (const QString &name : d.entryList(
                 QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
            QFile f(d.filePath(name));
            out += name.toStdString();
            if (f.open(QIODevice::ReadOnly))
                out += '=' + f.readAll().toStdString();
            out += ' ';
        }
        return out;
    }
    std::string disk() const { return listing(directory()); }
    // The trash's entries with their contents, and how many .trashinfo files it holds.
    std::string trashed() const
    {
        const QDir info(QString::fromStdString(trashRoot() + "/info"));
        return listing(trashRoot() + "/files") + "| " +
               std::to_string(info.entryList(QDir::Files | QDir::Hidden).size()) + " info";
    }

    // The plan as the run makes it: identities as read now, chains and cycles ordered.
    RenamePlan planOf(const std::vector<Move> &moves, bool useExchange = true) const
    {
        RenamePlan plan;
        struct stat st {};
        EXPECT_EQ(::stat(directory().c_str(), &st), 0);
        plan.directories.push_back(PlanDirectory{directory(), identityOf(st)});
        for (const Move &m : moves) {
            PlanMove move;
            move.oldName = m.from;
            move.newName = m.to;
            move.replace = m.replace;
            move.viaTemporary = m.viaTemporary;
            EXPECT_EQ(::lstat(path(m.from).c_str(), &st), 0) << m.from;
            move.entry = identityOf(st);
            plan.moves.push_back(move);
        }
        for (PlanMove &move : plan.moves)
            for (std::size_t j = 0; j < plan.moves.size(); ++j)
                if (plan.moves[j].oldName == move.newName)
                    move.blockedBy = long(j);
        planSteps(plan, "t", useExchange);
        return plan;
    }
    ExecutionResult execute(const RenamePlan &plan, const ExecutionControl &control = {}) const
    {
        OpenDirectories dirs;
        EXPECT_TRUE(dirs.open(plan.directories));
        return executePlan(plan, dirs, control);
    }
    // Files "0" .. count-1 holding their names, each to be renamed to name + "_x".
    std::vector<Move> numbered(int count) const
    {
        std::vector<Move> moves;
        for (int i = 0; i < count; ++i) {
            const std::string name = std::to_string(i);
            write(name, name);
            moves.push_back({name, name + "_x"});
        }
        return moves;
    }
    // Every numbered file but `except` is under its old or its new name, with its content.
    void expectEachOnce(int count, const std::string &except) const
    {
        for (int i = 0; i < count; ++i) {
            const std::string name = std::to_string(i);
            if (name == except)
                continue;
            QFile old(QString::fromStdString(path(name)));
            QFile renamed(QString::fromStdString(path(name + "_x")));
            ASSERT_NE(old.exists(), renamed.exists()) << name;
            QFile &f = old.exists() ? old : renamed;
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            ASSERT_EQ(f.readAll().toStdString(), name);
        }
    }

    TemporaryHome home;
    QTemporaryDir dir{home.path() + "/files-XXXXXX"};
};

// The check after each rename: a rename that reports success must have moved the listed
// entry, and an entry that took its name just before the rename and moved instead goes
// back. In a short plan this thread checks; in a long one the check thread does, so both run.
TEST_F(ExecutorTest, AfterEachRenameTheListedEntryIsUnderItsNewName)
{
    for (const int count : {3, 300}) {
        for (const bool swapped : {false, true}) {
            SCOPED_TRACE(std::to_string(count) +
                         (swapped ? " files, swapped in" : " files, not moved"));
            QDir(dir.path()).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(dir.path()));
            const std::string target = std::to_string(count - 50 > 0 ? count - 50 : 1);
            const RenamePlan plan = planOf(numbered(count));
            std::atomic<bool> once{false};
            SyscallFault fault{Syscall::Renameat2, 0, target};
            if (swapped)
                fault.before = [&] {
                    if (!once.exchange(true))
                        swapIn(target, "moved");
                };
            else
                fault.pretend = true;
            SyscallFaults faults({fault});
            const ExecutionResult r = execute(plan);
            EXPECT_EQ(r.end, ExecutionResult::End::Failed);
            EXPECT_EQ(plan.steps[r.failedStep].from, target);
            EXPECT_FALSE(QFile::exists(QString::fromStdString(path(target + "_x"))));
            expectEachOnce(count, target);
            if (swapped) {
                EXPECT_EQ(r.problem, StepProblem::SwappedIn);
                EXPECT_TRUE(r.putBack);
                EXPECT_EQ(r.swappedIn, target);
                QFile back(QString::fromStdString(path(target)));
                ASSERT_TRUE(back.open(QIODevice::ReadOnly));
                EXPECT_EQ(back.readAll(), "intruder");
                QFile moved(QString::fromStdString(path("moved")));
                ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
                EXPECT_EQ(moved.readAll().toStdString(), target);
            } else {
                EXPECT_EQ(r.problem, StepProblem::NotMoved);
                QFile stayed(QString::fromStdString(path(target)));
                ASSERT_TRUE(stayed.open(QIODevice::ReadOnly));
                EXPECT_EQ(stayed.readAll().toStdString(), target);
            }
        }
    }
}

// A rename made by the fallback (link, then unlink of the old name) is done only when the old
// name is gone: an unlink that reported success and removed nothing is no rename, in a long
// plan too, where the check thread looks after the plain renames.
TEST_F(ExecutorTest, AfterAFallbackRenameTheOldNameIsGone)
{
    for (const int count : {3, 300}) {
        SCOPED_TRACE(std::to_string(count) + " files");
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        const std::string target = std::to_string(count - 2);
        const RenamePlan plan = planOf(numbered(count));
        SyscallFault noFlag{Syscall::Renameat2, EINVAL};
        noFlag.flags = RENAME_NOREPLACE;
        noFlag.times = 0;
        SyscallFault stays{Syscall::Unlinkat, 0, target};
        stays.pretend = true;
        SyscallFaults faults({noFlag, stays});
        const ExecutionResult r = execute(plan);
        EXPECT_EQ(faults.hits(1), 1u);
        EXPECT_EQ(r.end, ExecutionResult::End::Failed);
        EXPECT_EQ(r.problem, StepProblem::NotMoved);
        EXPECT_EQ(plan.steps[r.failedStep].from, target);
    }
}

// A failed check on the check thread ends the run at the next unit, not at the plan's end.
TEST_F(ExecutorTest, AFailedCheckOnTheCheckThreadEndsTheRunSoon)
{
    constexpr int count = 2000;
    const RenamePlan plan = planOf(numbered(count));
    std::atomic<bool> looked{false};
    SyscallFault notMoved{Syscall::Renameat2, 0, "100"};
    notMoved.pretend = true;
    // Only the check thread looks at the new name of a plain rename.
    SyscallFault looking{Syscall::Statat, 0, "100_x"};
    looking.before = [&] { looked = true; };
    // The renames wait at 1000 until the thread has looked, and long enough for it to say so
    // on a busy machine: the look's answer is not seen from here.
    SyscallFault waiting{Syscall::Renameat2, 0, "1000"};
    waiting.before = [&] {
        for (int i = 0; i < 10000 && !looked; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    };
    SyscallFaults faults({notMoved, looking, waiting});
    const ExecutionResult r = execute(plan);
    EXPECT_TRUE(looked);
    EXPECT_EQ(r.end, ExecutionResult::End::Failed);
    EXPECT_EQ(r.problem, StepProblem::NotMoved);
    EXPECT_EQ(plan.steps[r.failedStep].from, "100");
    EXPECT_LE(r.movesDone, 1000u);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path("1001"))));
    expectEachOnce(count, "");
}

// A check thread that gets no core falls behind, and the renames wait for it: a failed check
// still ends the run within a few thousand steps, not at the plan's end.
TEST_F(ExecutorTest, RenamesWaitForACheckThreadThatFallsBehind)
{
    constexpr int count = 12000;
    const RenamePlan plan = planOf(numbered(count));
    std::atomic<bool> far{false}, looked{false};
    SyscallFault notMoved{Syscall::Renameat2, 0, "100"};
    notMoved.pretend = true;
    // The thread's look at 100's new name waits until the renames are far ahead, or 1 s.
    SyscallFault stalled{Syscall::Statat, 0, "100_x"};
    stalled.before = [&] {
        looked = true;
        for (int i = 0; i < 1000 && !far; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    SyscallFault farAhead{Syscall::Renameat2, 0, "9000"};
    farAhead.before = [&] { far = true; };
    SyscallFaults faults({notMoved, stalled, farAhead});
    const ExecutionResult r = execute(plan);
    EXPECT_TRUE(looked);
    EXPECT_FALSE(far);
    EXPECT_EQ(r.end, ExecutionResult::End::Failed);
    EXPECT_EQ(r.problem, StepProblem::NotMoved);
    EXPECT_EQ(plan.steps[r.failedStep].from, "100");
    EXPECT_LT(r.movesDone, 9000u);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path("9000"))));
    expectEachOnce(count, "");
}

// The plan's directories are opened once and checked before anything moves: one that is gone
// or another directory now is a changed directory, one that cannot be opened or looked at says
// why.
TEST_F(ExecutorTest, DirectoriesThatCannotBeOpenedOrAreAnotherNow)
{
    files({"a"});
    RenamePlan plan = planOf({{"a", "b"}});
    const std::string base = directory().substr(directory().rfind('/') + 1);
    struct Case {
        const char *what;
        SyscallFault fault;
        StepProblem problem;
        int error;
    };
    for (const Case &c :
         {Case{"gone", {Syscall::Openat, ENOENT, base}, StepProblem::DirectoryChanged, ENOENT},
          Case{"refused", {Syscall::Openat, EACCES, base}, StepProblem::System, EACCES},
          Case{"not looked at", {Syscall::Fstat, EIO}, StepProblem::System, EIO}}) {
        SCOPED_TRACE(c.what);
        SyscallFaults faults({c.fault});
        OpenDirectories dirs;
        EXPECT_FALSE(dirs.open(plan.directories));
        EXPECT_EQ(dirs.failed, 0u);
        EXPECT_EQ(dirs.problem, c.problem);
        EXPECT_EQ(dirs.error, c.error);
    }
    const FileIdentity read = directoryIdentity(directory());
    // Another directory at the path now; one under the same inode number, born later.
    for (const auto &other : {std::pair{read.ino + 1, 0L}, std::pair{read.ino, read.born + 1}}) {
        if (other.second == 1)
            continue; // the file system keeps no birth time
        plan.directories[0].id = FileIdentity{read.dev, other.first, other.second};
        OpenDirectories dirs;
        EXPECT_FALSE(dirs.open(plan.directories));
        EXPECT_EQ(dirs.problem, StepProblem::DirectoryChanged);
    }
    EXPECT_EQ(disk(), "a=a ");
}

// The comparison that decides a rename is made just before it, on the renaming thread, in a
// long plan too: an entry replaced while earlier steps run is never renamed.
TEST_F(ExecutorTest, CheckBeforeEachRenameIsTheLastWordInALongPlan)
{
    const RenamePlan plan = planOf(numbered(600));
    std::atomic<bool> once{false};
    SyscallFault fault{Syscall::Renameat2, 0, "299"};
    fault.before = [&] {
        if (!once.exchange(true)) {
            // Give the check thread time to look ahead, as it would on a slow disk.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            replaceWithNew("300", "new");
        }
    };
    SyscallFaults faults({fault});
    const ExecutionResult r = execute(plan);
    EXPECT_EQ(r.end, ExecutionResult::End::Failed);
    EXPECT_EQ(r.problem, StepProblem::EntryChanged);
    EXPECT_EQ(plan.steps[r.failedStep].from, "300");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("300_x"))));
    QFile f(QString::fromStdString(path("300")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "new");
    expectEachOnce(600, "300");
    EXPECT_EQ(r.movesDone, 300u);
}

// An inode number freed and given to a new file: the birth time tells them apart, whether
// the run knew the birth time or only that the directory was read before the file was born.
TEST_F(ExecutorTest, InodeReusedForANewFileIsNotTheListedEntry)
{
    files({"a"});
    saferename::Seen seen;
    ASSERT_TRUE(saferename::seenAt(AT_FDCWD, path("a"), seen));
    if (seen.born == 0)
        GTEST_SKIP() << "the file system under " << directory() << " keeps no birth time";
    enum class Born { Unknown, Same, Other };
    enum class Read { Unknown, After, Before };
    struct Case {
        const char *what;
        Born born;
        Read read;
        ExecutionResult::End end;
        std::string disk;
    };
    const std::vector<Case> table = {
        {"born known and the same", Born::Same, Read::Unknown, ExecutionResult::End::Completed,
         "b=a "},
        {"read after its birth", Born::Unknown, Read::After, ExecutionResult::End::Completed,
         "b=a "},
        {"born known and another", Born::Other, Read::Unknown, ExecutionResult::End::Failed,
         "a=a "},
        {"read before its birth", Born::Unknown, Read::Before, ExecutionResult::End::Failed,
         "a=a "},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.what);
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        files({"a"});
        // The plan has the inode the file has now; what it says of its birth decides.
        RenamePlan plan = planOf({{"a", "b"}});
        ASSERT_TRUE(saferename::seenAt(AT_FDCWD, path("a"), seen));
        const std::int64_t born = c.born == Born::Same    ? seen.born
                                  : c.born == Born::Other ? seen.born - 1
                                                          : 0;
        plan.moves[0].entry.born = plan.steps[0].entry.born = born;
        plan.directories[0].readAt = c.read == Read::After    ? readTime()
                                     : c.read == Read::Before ? seen.born - 1
                                                              : 0;
        const ExecutionResult r = execute(plan);
        EXPECT_EQ(r.end, c.end);
        if (c.end == ExecutionResult::End::Failed) {
            EXPECT_EQ(r.problem, StepProblem::EntryChanged);
        }
        EXPECT_EQ(disk(), c.disk);
    }
}

// The birth time the first check of an entry saw holds for the rest of its steps: another file
// with the same inode number under its temporary name is not the entry.
TEST_F(ExecutorTest, BirthTimeSeenFirstHoldsForTheLaterSteps)
{
    files({"a", "b", "c"});
    saferename::Seen seen;
    ASSERT_TRUE(saferename::seenAt(AT_FDCWD, path("a"), seen));
    if (seen.born == 0)
        GTEST_SKIP() << "the file system under " << directory() << " keeps no birth time";
    const RenamePlan plan = planOf({{"a", "b"}, {"b", "c"}, {"c", "a"}}, false);
    ASSERT_EQ(plan.steps.front().to, plan.moves[0].temporaryName);
    // Its check after the first step sees it; the check before the last sees another birth.
    SyscallFault reborn{Syscall::Statat, 0, plan.moves[0].temporaryName};
    reborn.from = 2;
    reborn.alter = [](struct statx &st) { st.stx_btime.tv_sec += 1; };
    SyscallFaults faults({reborn});
    const ExecutionResult r = execute(plan);
    EXPECT_GT(faults.hits(0), 0u);
    EXPECT_EQ(r.end, ExecutionResult::End::Failed);
    EXPECT_EQ(r.problem, StepProblem::EntryChanged);
    EXPECT_EQ(r.failedStep, plan.steps.size() - 1);
}

// Faults planted at each step of the fallbacks and of a replacement: every entry ends under
// one name, the run says what failed, and nothing of a replacement stays in the trash.
struct FaultCase {
    const char *what;
    std::vector<std::string> files;
    std::vector<Move> moves;
    std::vector<SyscallFault> faults;
    bool useExchange;
    ExecutionResult::End end;
    StepProblem problem;
    std::string disk;
    std::string trash;
};

class ExecutorFault : public ExecutorTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ExecutorFault, EveryEntryEndsUnderOneName)
{
    const FaultCase &c = GetParam();
    for (const std::string &name : c.files)
        write(name, name);
    const RenamePlan plan = planOf(c.moves, c.useExchange);
    SyscallFaults faults(c.faults);
    const ExecutionResult r = execute(plan);
    EXPECT_EQ(r.end, c.end);
    EXPECT_EQ(r.problem, c.problem);
    EXPECT_EQ(disk(), c.disk);
    EXPECT_EQ(trashed(), c.trash);
    for (std::size_t i = 0; i < c.faults.size(); ++i)
        EXPECT_GT(faults.hits(i), 0u) << "fault " << i << " was never reached";
}

// Calls with these flags (and about name) fail from the `from`-th on, `times` of them (0: all).
SyscallFault refused(Syscall call, int error, unsigned flags, std::string name = {},
                     unsigned from = 1, unsigned times = 0)
{
    SyscallFault f{call, error, std::move(name)};
    f.flags = flags;
    f.from = from;
    f.times = times;
    return f;
}

const auto Completed = ExecutionResult::End::Completed;
const auto Failed = ExecutionResult::End::Failed;

INSTANTIATE_TEST_SUITE_P(
    Steps, ExecutorFault,
    ::testing::Values(FaultCase{"swap, no exchange on an old kernel",
                                {"a", "b"},
                                {{"a", "b"}, {"b", "a"}},
                                {refused(Syscall::Renameat2, ENOSYS, RENAME_EXCHANGE)},
                                true,
                                Completed,
                                StepProblem::None,
                                "a=b b=a ",
                                "| 0 info"},
                      FaultCase{"swap without exchange, its second rename refused",
                                {"a", "b"},
                                {{"a", "b"}, {"b", "a"}},
                                {refused(Syscall::Renameat2, EINVAL, RENAME_EXCHANGE),
                                 refused(Syscall::Renameat2, EACCES, RENAME_NOREPLACE, "b", 1, 1)},
                                true,
                                Failed,
                                StepProblem::System,
                                "a=a b=b ",
                                "| 0 info"},
                      FaultCase{"swap without exchange, its last rename refused",
                                {"a", "b"},
                                {{"a", "b"}, {"b", "a"}},
                                {refused(Syscall::Renameat2, EINVAL, RENAME_EXCHANGE),
                                 refused(Syscall::Renameat2, EACCES, RENAME_NOREPLACE, "b", 2, 1)},
                                true,
                                Failed,
                                StepProblem::System,
                                "a=a b=b ",
                                "| 0 info"},
                      FaultCase{"replacement, the trash refuses after the exchange",
                                {"a", "x"},
                                {{"a", "x", true}},
                                {refused(Syscall::Renameat2, EACCES, RENAME_NOREPLACE, "x", 1, 1)},
                                true,
                                Failed,
                                StepProblem::NoTrash,
                                "a=a x=x ",
                                "| 0 info"},
                      FaultCase{"replacement without exchange, its rename refused",
                                {"a", "x"},
                                {{"a", "x", true}},
                                {refused(Syscall::Renameat2, EINVAL, RENAME_EXCHANGE),
                                 refused(Syscall::Renameat2, EACCES, RENAME_NOREPLACE, "a", 1, 1)},
                                true,
                                Failed,
                                StepProblem::System,
                                "a=a x=x ",
                                "| 0 info"},
                      FaultCase{"replacement, no exchange on an old kernel",
                                {"a", "x"},
                                {{"a", "x", true}},
                                {refused(Syscall::Renameat2, ENOSYS, RENAME_EXCHANGE)},
                                true,
                                Completed,
                                StepProblem::None,
                                "x=a ",
                                "x=x | 1 info"},
                      FaultCase{"replacement, its .trashinfo cannot be written",
                                {"a", "x"},
                                {{"a", "x", true}},
                                {refused(Syscall::Fsync, EIO, 0, {}, 1, 1)},
                                true,
                                Failed,
                                StepProblem::NoTrash,
                                "a=a x=x ",
                                "| 0 info"}),
    [](const auto &info) { return testCaseName(info.param.what); });

// A move through a temporary name (a change of case where the file system folds case, or a
// "T" answer) is one unit of two renames: a taken temporary name stops it before anything
// moves, a refused second rename puts the entry back, and the run says an entry stayed under
// the temporary name only when one of its own did.
TEST_F(ExecutorTest, MoveThroughATemporaryName)
{
    const std::string tmp = temporaryNameFor("t", 0);
    const std::vector<Move> via = {{"a", "b", false, true}};
    struct Case {
        const char *what;
        std::vector<std::string> files;
        std::vector<Move> moves;
        std::vector<SyscallFault> faults;
        ExecutionResult::End end;
        StepProblem problem;
        std::string disk;
        std::string leftAt;
    };
    const std::vector<Case> table = {
        {"carried out", {"a"}, via, {}, Completed, StepProblem::None, "b=a ", ""},
        {"the temporary name is taken",
         {"a", tmp},
         via,
         {},
         Failed,
         StepProblem::System,
         tmp + '=' + tmp + " a=a ",
         ""},
        {"the second rename is refused",
         {"a"},
         via,
         {refused(Syscall::Renameat2, EACCES, RENAME_NOREPLACE, "b", 1, 1)},
         Failed,
         StepProblem::System,
         "a=a ",
         ""},
        {"the second rename and the way back are refused",
         {"a"},
         via,
         {refused(Syscall::Renameat2, EACCES, RENAME_NOREPLACE, "b", 1, 1),
          refused(Syscall::Renameat2, EACCES, RENAME_NOREPLACE, "a", 2, 1)},
         Failed,
         StepProblem::System,
         tmp + "=a ",
         tmp},
        {"inside a cycle, whose first entry waits under a temporary name of its own",
         {"a", "b", "c"},
         {{"a", "b"}, {"b", "c", false, true}, {"c", "a"}},
         {},
         Completed,
         StepProblem::None,
         "a=c b=a c=b ",
         ""},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.what);
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        for (const std::string &name : c.files)
            write(name, name);
        const RenamePlan plan = planOf(c.moves, false);
        SyscallFaults faults(c.faults);
        const ExecutionResult r = execute(plan);
        EXPECT_EQ(r.end, c.end);
        EXPECT_EQ(r.problem, c.problem);
        EXPECT_EQ(disk(), c.disk);
        EXPECT_EQ(r.leftAt, c.leftAt);
        for (std::size_t i = 0; i < c.faults.size(); ++i)
            EXPECT_GT(faults.hits(i), 0u) << "fault " << i << " was never reached";
    }
}

// Between the two renames of a move through a temporary name another file takes that name:
// it is moved neither on nor back, and the entry stays where it was put.
TEST_F(ExecutorTest, AnotherFileUnderTheTemporaryNameIsNotMovedOn)
{
    files({"a"});
    const RenamePlan plan = planOf({{"a", "b", false, true}});
    ASSERT_EQ(plan.steps.size(), 2u);
    const std::string tmp = plan.moves[0].temporaryName;
    // The first look at it is the check after the first rename, the second the one before the
    // next.
    unsigned looks = 0;
    SyscallFault fault{Syscall::Statat, 0, tmp};
    fault.before = [&] {
        if (++looks == 2)
            swapIn(tmp, "moved");
    };
    SyscallFaults faults({fault});
    const ExecutionResult r = execute(plan);
    EXPECT_EQ(r.end, Failed);
    EXPECT_EQ(r.problem, StepProblem::EntryChanged);
    EXPECT_EQ(r.failedStep, 1u);
    EXPECT_EQ(r.leftAt, "");
    EXPECT_EQ(disk(), tmp + "=intruder moved=a ");
}

// A hard link of the entry put in the place of the name it replaces, after the plan was
// made: rename(2) would report success and do nothing, so the step is refused.
TEST_F(ExecutorTest, ReplacedNameBecameALinkOfTheEntry)
{
    files({"a", "x"});
    const RenamePlan plan = planOf({{"a", "x", true}});
    ASSERT_EQ(::unlink(path("x").c_str()), 0);
    ASSERT_EQ(::link(path("a").c_str(), path("x").c_str()), 0);
    const ExecutionResult r = execute(plan);
    EXPECT_EQ(r.end, Failed);
    EXPECT_EQ(r.problem, StepProblem::SameFile);
    EXPECT_EQ(disk(), "a=a x=a ");
    EXPECT_EQ(trashed(), "| 0 info");
}

// An entry that took a name of a swap or a replacement just before the exchange: the exchange
// is made again, which puts both back, and the run names the one that came in.
TEST_F(ExecutorTest, EntrySwappedInBeforeAnExchange)
{
    struct Case {
        std::vector<Move> moves;
        std::string name; // where the other entry comes in
        std::string disk;
    };
    for (const Case &c : {Case{{{"a", "b"}, {"b", "a"}}, "a", "a=intruder b=b moved=a "},
                          Case{{{"a", "b"}, {"b", "a"}}, "b", "a=a b=intruder moved=b "},
                          Case{{{"a", "b", true}}, "a", "a=intruder b=b moved=a "},
                          Case{{{"a", "b", true}}, "b", "a=a b=intruder moved=b "}}) {
        SCOPED_TRACE(c.name + (c.moves.size() == 1 ? " replaced" : " swapped"));
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        files({"a", "b"});
        const RenamePlan plan = planOf(c.moves);
        std::atomic<bool> once{false};
        SyscallFault fault = refused(Syscall::Renameat2, 0, RENAME_EXCHANGE);
        fault.before = [&] {
            if (!once.exchange(true))
                swapIn(c.name, "moved");
        };
        SyscallFaults faults({fault});
        const ExecutionResult r = execute(plan);
        EXPECT_EQ(r.end, Failed);
        EXPECT_EQ(r.problem, StepProblem::SwappedIn);
        EXPECT_TRUE(r.putBack);
        EXPECT_EQ(r.swappedIn, c.name);
        EXPECT_EQ(disk(), c.disk);
        EXPECT_EQ(trashed(), "| 0 info");
    }
}

// A stop is honoured only where no entry is under a temporary name: inside a cycle the run
// goes on to the cycle's end.
TEST_F(ExecutorTest, StopInsideACycleWaitsForItsEnd)
{
    files({"a", "b", "c", "d"});
    const RenamePlan plan = planOf({{"a", "b"}, {"b", "c"}, {"c", "a"}, {"d", "d2"}}, false);
    std::atomic<bool> stop{false};
    SyscallFault fault{Syscall::Renameat2, 0, "a"};
    fault.before = [&] { stop = true; }; // the cycle's first rename asks to stop
    SyscallFaults faults({fault});
    ExecutionControl control;
    control.stop = &stop;
    const ExecutionResult r = execute(plan, control);
    EXPECT_EQ(r.end, ExecutionResult::End::Stopped);
    EXPECT_EQ(r.movesDone, 3u);
    EXPECT_EQ(disk(), "a=c b=a c=b d=d ");
}

// Undo and recovery meet an entry under both names of a step: the link of a link and unlink
// fallback was made and the process ended before the unlink. The name it leaves goes.
TEST_F(ExecutorTest, SecondLinkOfALinkAndUnlinkCutShort)
{
    for (const bool journalRun : {true, false}) {
        SCOPED_TRACE(journalRun ? "undo or recovery" : "a run");
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        files({"b", "c"});
        const RenamePlan plan = planOf({{"b", "a"}, {"c", "c2"}});
        ASSERT_EQ(::link(path("b").c_str(), path("a").c_str()), 0);
        ExecutionControl control;
        control.secondLinks = journalRun;
        const ExecutionResult r = execute(plan, control);
        if (journalRun) {
            EXPECT_EQ(r.end, Completed);
            EXPECT_EQ(disk(), "a=b c2=c ");
        } else {
            // Outside undo a name taken meanwhile stays taken, even by the same file.
            EXPECT_EQ(r.end, Failed);
            EXPECT_EQ(r.outcome.error, EEXIST);
            EXPECT_EQ(disk(), "a=b b=b c=c ");
        }
    }
}

// Where the file system folds case, one entry answers to two spellings: that is no second
// link, and nothing is removed.
TEST_F(ExecutorTest, OneEntryUnderTwoSpellingsIsNoSecondLink)
{
    files({"b"});
    const RenamePlan plan = planOf({{"b", "B"}});
    ASSERT_EQ(::link(path("b").c_str(), path("elsewhere").c_str()), 0); // two links
    // B answers for b, as on a file system that folds case.
    SyscallFault taken = refused(Syscall::Renameat2, EEXIST, RENAME_NOREPLACE, "B", 1, 1);
    SyscallFaults faults({taken});
    saferename::hooks::statat = [this](int fd, const char *name, struct stat *st) {
        const std::string n = std::string(name) == "B" ? "b" : name;
        return ::fstatat(fd, n.c_str(), st, AT_SYMLINK_NOFOLLOW);
    };
    ExecutionControl control;
    control.secondLinks = true;
    const ExecutionResult r = execute(plan, control);
    saferename::hooks::statat = nullptr;
    EXPECT_EQ(r.end, Failed);
    EXPECT_EQ(disk(), "b=b elsewhere=b ");
}

} // namespace
