#include "workflow/core/directoryentries.h"
#include "workflow/core/reason.h"
#include "workflow/core/renamerun.h"
#include "workflow/core/syscallfaults.h"
#include "workflow/core/workerpool.h"

#include "workflow/core/planexecutor.h"

#include "engine/controlstringengine.h"

#include "../casefolding.h"
#include "../temporaryhome.h"
#include "../testcasename.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A directory of files and a run over them whose new names come from a table, so that each
// test states its names directly.
class RenameRunTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override
    {
        saferename::hooks::renameat2 = nullptr;
        saferename::hooks::beforeRename = nullptr;
    }

    std::string path(const std::string &name) const { return directory() + '/' + name; }
    std::string directory() const { return dir.path().toStdString(); }
    void write(const std::string &name, const QByteArray &content) const
    {
        QFile f(QString::fromStdString(path(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // name=content for every entry, sorted; the fixture's files carry their names as content.
    std::string disk() const
    {
        std::string out;
        for (const QString &name :
             QDir(dir.path())
                 .entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
            QFile f(dir.path() + '/' + name);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            out += name.toStdString() + '=' + f.readAll().toStdString() + ' ';
        }
        return out;
    }
    // Files "0" .. count-1, each holding its name, as rows to be renamed to name + "_x".
    void numberedFiles(int count)
    {
        for (int i = 0; i < count; ++i) {
            const std::string name = std::to_string(i);
            write(name, QByteArray::fromStdString(name));
            rows.push_back(name);
            newNames[name] = name + "_x";
        }
    }
    // Another file, holding "new", put in the place of name: its inode differs.
    void replaceWithNew(const std::string &name)
    {
        write("z", "new");
        ASSERT_EQ(::rename(path("z").c_str(), path(name).c_str()), 0);
    }
    void files(std::initializer_list<const char *> names)
    {
        for (const char *name : names) {
            write(name, name);
            rows.push_back(name);
        }
    }

    // Reads the rows as the window does (names, identities, the directory's identity) and runs.
    RenameRun::End run()
    {
        RenameRun r;
        struct stat st {};
        EXPECT_EQ(::stat(directory().c_str(), &st), 0);
        r.directories.push_back(
            PlanDirectory{directory(), readIdentities ? identityOf(st) : FileIdentity{}});
        for (const std::string &name : rows) {
            RenameRow row;
            row.name = name;
            row.selected = unselected.count(name) == 0;
            if (readIdentities && ::lstat(path(name).c_str(), &st) == 0)
                row.entry = identityOf(st);
            r.rows.push_back(row);
        }
        if (betweenRowsAndRun)
            betweenRowsAndRun();
        r.newName = [this](const std::string &name, const std::string &oldPath, int counter) {
            EXPECT_EQ(oldPath, path(name));
            counters.push_back(name + ':' + std::to_string(counter));
            RenameRun::NewName next;
            const auto it = newNames.find(name);
            next.name = it == newNames.end() ? name : it->second;
            next.failed = failAt == name;
            return next;
        };
        r.ask = [this](const std::string &newPath, const std::string &newName) {
            asked.push_back(newPath);
            EXPECT_EQ(newPath, path(newName));
            RenameAnswer a;
            if (!answers.empty()) {
                a = answers.front();
                answers.erase(answers.begin());
            }
            return a;
        };
        if (warn)
            r.warnLongName = [this] { warnedBefore.push_back(disk()); };
        r.planned = [this](const RenamePlan &) {
            if (betweenReadAndRun)
                betweenReadAndRun();
            return true;
        };
        r.stop = &stop;
        r.useExchange = useExchange;
        r.pool = pool;
        if (!namesRead.empty()) {
            const int fd = ::open(dir.path().toStdString().c_str(), O_RDONLY | O_DIRECTORY);
            auto snapshot = std::make_unique<DirectorySnapshot>();
            for (const std::string &name : namesRead)
                snapshot->add(name, 0);
            snapshot->seal(fd, namesReadWhole);
            ::close(fd);
            r.snapshots.push_back(std::move(snapshot));
        }
        std::vector<std::string> chosen;
        for (const RenameRow &row : r.rows)
            if (row.selected)
                chosen.push_back(row.name);
        if (decided) {
            r.decided = decided;
            r.decidedName = [this, &chosen](std::size_t k) -> std::string_view {
                return newNames.at(chosen[k]);
            };
        }
        const RenameRun::End end = r.run();
        failure = r.failure;
        moves = r.plan.moves.size();
        movesDone = r.movesDone.load();
        return end;
    }
    void reset()
    {
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        rows.clear();
        unselected.clear();
        newNames.clear();
        answers.clear();
        asked.clear();
    }

    TemporaryHome home; // replaced files go to its trash, however the test is started
    QTemporaryDir dir;
    std::vector<std::string> rows;
    std::map<std::string, int> unselected;
    std::map<std::string, std::string> newNames;
    std::string failAt;
    std::vector<RenameAnswer> answers;
    bool warn = false;

    std::vector<std::string> counters;
    std::vector<std::string> asked;
    std::vector<std::string> warnedBefore;
    RenameFailure failure;
    bool readIdentities = true;
    bool useExchange = true;
    std::function<void()> betweenReadAndRun;
    std::function<void()> betweenRowsAndRun;
    std::atomic<bool> stop{false};
    WorkerPool *pool = nullptr;
    // When set, the names the caller read, without inodes, instead of the run's own read.
    std::vector<std::string> namesRead;
    bool namesReadWhole = true; // false: other names may be on disk
    // When set, the caller's decision over the selected rows, new names from newNames.
    const std::vector<RowDecision> *decided = nullptr;
    std::size_t moves = 0;
    std::size_t movesDone = 0;
};

TEST_F(RenameRunTest, SkipsDoNotAdvanceTheCounter)
{
    files({"a", "b", "c", "d", "e", "taken"});
    unselected["taken"] = 1;
    newNames = {{"a", "a2"},
                {"b", "taken"},
                {"c", std::string(ControlStringEngine::noResult)},
                {"d", "d2"},
                {"e", "e2"}};
    answers = {RenameAnswer{false, RenameAnswer::Action::Skip, false, {}}}; // Skip for b
    EXPECT_EQ(run(), RenameRun::End::Completed);
    EXPECT_EQ(counters, (std::vector<std::string>{"a:0", "b:1", "c:1", "d:1", "e:2"}));
    EXPECT_EQ(asked, std::vector<std::string>{path("taken")});
    EXPECT_EQ(disk(), "a2=a b=b c=c d2=d e2=e taken=taken ");
}

TEST_F(RenameRunTest, UnchangedNameCountsAsDoneWithoutQuestion)
{
    files({"a", "b"});
    newNames = {{"b", "b2"}};
    EXPECT_EQ(run(), RenameRun::End::Completed);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(counters, (std::vector<std::string>{"a:0", "b:1"}));
    EXPECT_EQ(disk(), "a=a b2=b ");
}

TEST_F(RenameRunTest, EngineFailureStopsBeforeTheEntry)
{
    files({"a", "b", "c"});
    newNames = {{"a", "a2"}, {"b", std::string(ControlStringEngine::noResult)}, {"c", "c2"}};
    failAt = "b";
    EXPECT_EQ(run(), RenameRun::End::EngineFailed);
    EXPECT_EQ(disk(), "a=a b=b c=c "); // decided first: nothing moved
}

struct BadName {
    const char *what;
    std::string name;
    NameProblem problem;
};

class RenameRunBadName : public RenameRunTest, public ::testing::WithParamInterface<BadName> {};

// Refused before anything moves, whether the engine made the name or the user typed it.
TEST_P(RenameRunBadName, RefusedAndNothingMoves)
{
    for (bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed" : "generated");
        reset();
        files({"a", "b", "taken"});
        unselected["taken"] = 1;
        newNames = {{"a", "a2"}, {"b", typed ? "taken" : GetParam().name}};
        answers = {RenameAnswer{false, RenameAnswer::Action::UseOtherName, false, GetParam().name}};
        EXPECT_EQ(run(), RenameRun::End::Failed);
        EXPECT_EQ(failure.problem, GetParam().problem);
        EXPECT_EQ(failure.oldPath, path("b"));
        EXPECT_EQ(failure.newPath, directory() + '/' + GetParam().name);
        EXPECT_EQ(disk(), "a=a b=b taken=taken ");
        EXPECT_FALSE(QFileInfo::exists(dir.path() + "/../x"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, RenameRunBadName,
    ::testing::Values(
        BadName{"empty", "", NameProblem::Empty}, BadName{"dot", ".", NameProblem::Dot},
        BadName{"dotdot", "..", NameProblem::Dot}, BadName{"slash", "sub/x", NameProblem::Slash},
        BadName{"parent", "../x", NameProblem::Slash}, BadName{"root", "/", NameProblem::Slash},
        BadName{"nul", std::string("x\0y", 3), NameProblem::NulByte},
        BadName{"256 bytes", std::string(256, 'n'), NameProblem::TooLong}),
    [](const auto &info) {
        std::string name = info.param.what;
        for (char &c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

TEST(RenameName, LongestAcceptedAndCharacterCount)
{
    EXPECT_EQ(checkNewName(std::string(255, 'n')), NameProblem::None);
    EXPECT_EQ(checkNewName(".hidden"), NameProblem::None);
    EXPECT_EQ(checkNewName("..."), NameProblem::None);
    EXPECT_EQ(nameCharacters("caf\xc3\xa9"), 4u);
    EXPECT_EQ(nameCharacters("caf\xe9"), 4u);
    EXPECT_EQ(nameCharacters("\xf0\x9f\x8e\xb5x"), 2u);
}

TEST_F(RenameRunTest, LongNameWarningOnceBeforeTheFirstLongName)
{
    files({"a", "b", "c", "d"});
    warn = true;
    const std::string sixtyFour(64, 's');
    std::string accented; // 65 characters in 130 bytes
    for (int i = 0; i < 65; ++i)
        accented += "\xc3\xa9";
    newNames = {{"a", sixtyFour},
                {"b", std::string(70, 'l')},
                {"c", std::string(70, 'm')},
                {"d", accented}};
    EXPECT_EQ(run(), RenameRun::End::Completed);
    ASSERT_EQ(warnedBefore.size(), 1u);
    EXPECT_EQ(warnedBefore[0], "a=a b=b c=c d=d ");

    // 64 two-byte characters are 64 characters, not 128.
    QDir(dir.path()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dir.path()));
    rows.clear();
    warnedBefore.clear();
    files({"a"});
    newNames = {{"a", accented.substr(2)}};
    EXPECT_EQ(run(), RenameRun::End::Completed);
    EXPECT_TRUE(warnedBefore.empty());
}

// When the second step of a two-step rename fails, the file goes back to its old name, or
// the failure says where it is.
TEST_F(RenameRunTest, FailedSecondStepPutsFileBack)
{
    for (bool backRefused : {false, true}) {
        SCOPED_TRACE(backRefused ? "way back refused" : "way back free");
        reset();
        files({"a", "b"});
        newNames = {{"a", "b"}};
        unselected["b"] = 1;
        answers = {RenameAnswer{true, RenameAnswer::Action::Overwrite, false, {}}}; // T Overwrite
        saferename::hooks::renameat2 = [&](int fromDir, const char *from, int toDir, const char *to,
                                           unsigned flags) {
            if (std::string(from).rfind(".quillet-", 0) == 0 &&
                (backRefused || std::string(to) == "b")) {
                errno = EACCES;
                return -1;
            }
            return ::renameat2(fromDir, from, toDir, to, flags);
        };
        EXPECT_EQ(run(), RenameRun::End::Failed);
        EXPECT_EQ(failure.outcome.error, EACCES);
        if (backRefused) {
            EXPECT_EQ(failure.leftAt.rfind(path(".quillet-"), 0), 0u) << failure.leftAt;
            EXPECT_EQ(disk(), failure.leftAt.substr(directory().size() + 1) + "=a b=b ");
        } else {
            EXPECT_EQ(failure.leftAt, "");
            EXPECT_EQ(disk(), "a=a b=b ");
        }
    }
}

// A read-only directory, as a user whom permissions bind (root is not).
TEST_F(RenameRunTest, ReadOnlyDirectoryAsUnprivilegedUser)
{
    files({"a", "b"});
    newNames = {{"a", "a2"}, {"b", "b2"}};
    ASSERT_EQ(::chmod(directory().c_str(), 0555), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        if (::access(directory().c_str(), W_OK) == 0)
            ::_exit(2); // permissions do not bind this user
        const RenameRun::End end = run();
        ::_exit(end == RenameRun::End::Failed && failure.outcome.error == EACCES &&
                        failure.outcome.failedPath == path("a")
                    ? 0
                    : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(directory().c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2 || WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(disk(), "a=a b=b ");
}

// Plans that need an order, a swap or a temporary name; every file's content is checked after.
struct PlanCase {
    const char *what;
    std::vector<const char *> files;
    std::vector<const char *> outside; // files not in the run
    std::map<std::string, std::string> newNames;
    std::vector<RenameAnswer> answers;
    RenameRun::End end;
    std::string disk;
    std::size_t questions;
};

class RenameRunPlan : public RenameRunTest, public ::testing::WithParamInterface<PlanCase> {};

TEST_P(RenameRunPlan, EveryFileEndsWhereThePreviewShowedIt)
{
    const PlanCase &c = GetParam();
    for (bool exchange : {true, false}) {
        SCOPED_TRACE(exchange ? "with exchange" : "without exchange");
        reset();
        useExchange = exchange;
        for (const char *name : c.files) {
            write(name, name);
            rows.push_back(name);
        }
        for (const char *name : c.outside) {
            write(name, name);
            rows.push_back(name);
            unselected[name] = 1;
        }
        newNames = c.newNames;
        answers = c.answers;
        EXPECT_EQ(run(), c.end);
        EXPECT_EQ(disk(), c.disk);
        EXPECT_EQ(asked.size(), c.questions);
    }
}

const RenameAnswer skip{false, RenameAnswer::Action::Skip, false, {}};
const RenameAnswer overwrite{false, RenameAnswer::Action::Overwrite, false, {}};
const RenameAnswer tOverwrite{true, RenameAnswer::Action::Overwrite, false, {}};

INSTANTIATE_TEST_SUITE_P(
    Plans, RenameRunPlan,
    ::testing::Values(
        PlanCase{"chain of three",
                 {"1", "2", "3"},
                 {},
                 {{"1", "2"}, {"2", "3"}, {"3", "4"}},
                 {},
                 RenameRun::End::Completed,
                 "2=1 3=2 4=3 ",
                 0},
        PlanCase{"swap",
                 {"a", "b"},
                 {},
                 {{"a", "b"}, {"b", "a"}},
                 {},
                 RenameRun::End::Completed,
                 "a=b b=a ",
                 0},
        PlanCase{"three-cycle",
                 {"a", "b", "c"},
                 {},
                 {{"a", "b"}, {"b", "c"}, {"c", "a"}},
                 {},
                 RenameRun::End::Completed,
                 "a=c b=a c=b ",
                 0},
        PlanCase{"two cycles and a chain into one",
                 {"a", "b", "c", "d", "e", "f"},
                 {},
                 {{"a", "b"}, {"b", "a"}, {"c", "d"}, {"d", "e"}, {"e", "c"}, {"f", "a2"}},
                 {},
                 RenameRun::End::Completed,
                 "a=b a2=f b=a c=e d=c e=d ",
                 0},
        PlanCase{"chain ends at an outsider, skipped",
                 {"a", "b"},
                 {"x"},
                 {{"a", "b"}, {"b", "x"}},
                 {skip, skip},
                 RenameRun::End::Completed,
                 "a=a b=b x=x ",
                 2},
        PlanCase{"chain ends at an outsider, overwritten",
                 {"a", "b"},
                 {"x"},
                 {{"a", "b"}, {"b", "x"}},
                 {overwrite},
                 RenameRun::End::Completed,
                 "b=a x=b ",
                 1},
        PlanCase{"chain ends at an outsider, T overwritten",
                 {"a", "b"},
                 {"x"},
                 {{"a", "b"}, {"b", "x"}},
                 {tOverwrite},
                 RenameRun::End::Completed,
                 "b=a x=b ",
                 1},
        PlanCase{"two rows to one name: the first gets it",
                 {"a", "b"},
                 {},
                 {{"a", "c"}, {"b", "c"}},
                 {skip},
                 RenameRun::End::Completed,
                 "b=b c=a ",
                 1},
        PlanCase{"overwrite never replaces a file of the run",
                 {"a", "b"},
                 {},
                 {{"a", "c"}, {"b", "c"}},
                 {overwrite},
                 RenameRun::End::Failed,
                 "a=a b=b ",
                 1},
        PlanCase{"overwrite replaces a later row that keeps its name",
                 {"a", "b"},
                 {},
                 {{"a", "b"}},
                 {overwrite},
                 RenameRun::End::Completed,
                 "b=a ",
                 1},
        PlanCase{"overwrite replaces an earlier row that keeps its name",
                 {"a", "b"},
                 {},
                 {{"b", "a"}},
                 {overwrite},
                 RenameRun::End::Completed,
                 "a=b ",
                 1},
        PlanCase{"overwrite all never replaces a file of the run",
                 {"a", "b"},
                 {"x"},
                 {{"a", "x"}, {"b", "x"}},
                 {RenameAnswer{false, RenameAnswer::Action::Overwrite, true, {}}, skip},
                 RenameRun::End::Completed,
                 "b=b x=a ",
                 2},
        PlanCase{"a name kept by a later row is asked about",
                 {"a", "b"},
                 {},
                 {{"a", "b"}},
                 {skip},
                 RenameRun::End::Completed,
                 "a=a b=b ",
                 1},
        PlanCase{"abort leaves every file alone",
                 {"a", "b", "c"},
                 {"x"},
                 {{"a", "a2"}, {"b", "x"}, {"c", "c2"}},
                 {RenameAnswer{false, RenameAnswer::Action::Abort, true, {}}},
                 RenameRun::End::Aborted,
                 "a=a b=b c=c x=x ",
                 1}),
    [](const auto &info) { return testCaseName(info.param.what); });

TEST_F(RenameRunTest, ShiftOfAThousand)
{
    for (int i = 0; i < 1000; ++i) {
        const std::string name = std::to_string(i);
        write(name, QByteArray::fromStdString(name));
        rows.push_back(name);
        newNames[name] = std::to_string(i + 1);
    }
    EXPECT_EQ(run(), RenameRun::End::Completed);
    EXPECT_TRUE(asked.empty());
    for (int i = 0; i < 1000; ++i) {
        QFile f(QString::fromStdString(path(std::to_string(i + 1))));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_EQ(f.readAll().toStdString(), std::to_string(i));
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path("0"))));
}

// Swaps where the file system has no RENAME_EXCHANGE go through a temporary name.
TEST_F(RenameRunTest, SwapWithoutExchange)
{
    files({"a", "b"});
    newNames = {{"a", "b"}, {"b", "a"}};
    int refused = 0;
    saferename::hooks::renameat2 = [&](int fromDir, const char *from, int toDir, const char *to,
                                       unsigned flags) {
        if (flags & RENAME_EXCHANGE) {
            ++refused;
            errno = EINVAL;
            return -1;
        }
        return ::renameat2(fromDir, from, toDir, to, flags);
    };
    EXPECT_EQ(run(), RenameRun::End::Completed);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(disk(), "a=b b=a ");
}

// A file system that folds case: lookups find a name in any case, and no two names may
// differ only in case.
TEST_F(RenameRunTest, CaseOnlyRenameOnCaseFoldingFileSystem)
{
    files({"a.txt", "b"});
    newNames = {{"a.txt", "A.TXT"}};
    const auto fold = [this](int dirFd, const char *name) {
        std::string wanted = QString::fromUtf8(name).toLower().toStdString();
        for (const QString &entry : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            if (entry.toLower().toStdString() == wanted)
                return entry.toStdString();
        (void)dirFd;
        return std::string(name);
    };
    saferename::hooks::statat = [fold](int dirFd, const char *name, struct stat *st) {
        return ::fstatat(dirFd, fold(dirFd, name).c_str(), st, AT_SYMLINK_NOFOLLOW);
    };
    saferename::hooks::renameat2 = [fold](int fromDir, const char *from, int toDir, const char *to,
                                          unsigned flags) {
        struct stat st {};
        if ((flags & RENAME_NOREPLACE) &&
            ::fstatat(toDir, fold(toDir, to).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            errno = EEXIST;
            return -1;
        }
        return ::renameat2(fromDir, fold(fromDir, from).c_str(), toDir, to, flags);
    };
    EXPECT_EQ(run(), RenameRun::End::Completed);
    saferename::hooks::statat = nullptr;
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(disk(), "A.TXT=a.txt b=b ");
}

// Where the file system folds case, a new name can be held under another spelling by the entry
// of another row, found on disk by its identity: that row leaves it first, as in a chain, and
// one that keeps it keeps it. x is there so that a wrong row can be named in its stead.
TEST_F(RenameRunTest, NewNameHeldUnderAnotherSpellingByAnotherRow)
{
    for (const bool leaves : {true, false}) {
        SCOPED_TRACE(leaves ? "the other row leaves it" : "the other row keeps it");
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        rows.clear();
        asked.clear();
        files({"a", "b", "x"});
        newNames = {{"a", "B"}, {"x", "y"}};
        if (leaves)
            newNames["b"] = "c";
        foldCaseIn(directory());
        EXPECT_EQ(run(), RenameRun::End::Completed);
        saferename::hooks::statat = nullptr;
        saferename::hooks::renameat2 = nullptr;
        if (leaves) {
            EXPECT_TRUE(asked.empty());
            EXPECT_EQ(disk(), "B=a c=b y=x ");
        } else {
            EXPECT_EQ(asked, std::vector<std::string>{path("B")});
            EXPECT_EQ(disk(), "a=a b=b y=x ");
        }
    }
}

// Another hard link of the same file is a taken name; overwriting it is refused, both stay.
TEST_F(RenameRunTest, HardLinkOfTheSameFile)
{
    files({"a"});
    ASSERT_EQ(::link(path("a").c_str(), path("h").c_str()), 0);
    rows.push_back("h");
    unselected["h"] = 1;
    newNames = {{"a", "h"}};
    for (const RenameAnswer &answer : {overwrite, tOverwrite}) {
        answers = {answer};
        asked.clear();
        EXPECT_EQ(run(), RenameRun::End::Failed);
        EXPECT_EQ(asked.size(), 1u);
        EXPECT_EQ(failure.step, StepProblem::SameFile);
        EXPECT_EQ(disk(), "a=a h=a ");
    }
}

// The caller's read stands for the run's own: a name only it saw counts as taken, and the
// inodes it lacks are looked up, so that a hard link of a row's own file is still told apart.
TEST_F(RenameRunTest, NamesTheCallerRead)
{
    files({"a", "b"});
    ASSERT_EQ(::link(path("b").c_str(), path("h").c_str()), 0);
    namesRead = {"a", "b", "h", "gone"};
    newNames = {{"b", "gone"}};
    answers = {RenameAnswer{}};
    EXPECT_EQ(run(), RenameRun::End::Completed);
    EXPECT_EQ(asked, std::vector<std::string>{path("gone")});
    EXPECT_EQ(disk(), "a=a b=b h=b ");

    // Refused while deciding, before anything moved.
    newNames = {{"a", "a2"}, {"b", "h"}};
    answers = {overwrite};
    EXPECT_EQ(run(), RenameRun::End::Failed);
    EXPECT_EQ(failure.step, StepProblem::SameFile);
    EXPECT_EQ(disk(), "a=a b=b h=b ");

    readIdentities = false;
    answers.clear();
    newNames = {{"a", "a2"}, {"b", "b2"}};
    EXPECT_EQ(run(), RenameRun::End::Completed);
    EXPECT_EQ(disk(), "a2=a b2=b h=b ");
}

// The caller's decision stands where deciding again could only give the same; elsewhere the
// run decides again and finds what the decision did not.
TEST_F(RenameRunTest, DecisionGivenStandsOnlyWhereTheSnapshotAnswersItAll)
{
    const RowDecision ok;
    RowDecision conflict;
    conflict.status = RowStatus::Conflict;
    conflict.reason = Reason::Exists;
    struct Case {
        const char *what;
        bool whole;
        std::vector<RowDecision> decision;
        bool decidedAgain;
        RenameRun::End end;
        std::string disk;
    };
    const std::vector<Case> cases = {
        {"complete snapshot, clean decision",
         true,
         {ok, ok},
         false,
         RenameRun::End::Completed,
         "a2=a b2=b c=c "},
        // b2 is on disk but not in the snapshot: only a decision of the run's own sees it.
        {"snapshot of some names",
         false,
         {ok, ok},
         true,
         RenameRun::End::Completed,
         "a2=a b=b b2=b2 c=c "},
        {"decision with a conflict",
         true,
         {ok, conflict},
         true,
         RenameRun::End::Completed,
         "a2=a b2=b c=c "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        counters.clear();
        files({"a", "b"});
        write("c", "c");
        if (!c.whole)
            write("b2", "b2");
        namesRead = {"a", "b", "c"};
        namesReadWhole = c.whole;
        newNames = {{"a", "a2"}, {"b", "b2"}};
        decided = &c.decision;
        EXPECT_EQ(run(), c.end);
        EXPECT_EQ(!counters.empty(), c.decidedAgain);
        EXPECT_EQ(asked, c.whole ? std::vector<std::string>{} : std::vector{path("b2")});
        EXPECT_EQ(disk(), c.disk);
    }
}

TEST_F(RenameRunTest, DirectoryReplacedBySymlinkBetweenReadAndRun)
{
    files({"a", "b"});
    newNames = {{"a", "a2"}, {"b", "b2"}};
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    for (const char *name : {"a", "b"}) {
        QFile f(other.path() + '/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const std::string moved = directory() + ".moved";
    bool swapped = false;
    // The directory is read into rows first; then it is swapped for a link to another one.
    newNames = {{"a", "a2"}, {"b", "b2"}};
    readIdentities = true;
    struct stat st {};
    ASSERT_EQ(::stat(directory().c_str(), &st), 0);
    const FileIdentity readId = identityOf(st);
    RenameRun r;
    r.directories.push_back(PlanDirectory{directory(), readId});
    for (const char *name : {"a", "b"}) {
        RenameRow row;
        row.name = name;
        row.selected = true;
        r.rows.push_back(row);
    }
    ASSERT_EQ(::rename(directory().c_str(), moved.c_str()), 0);
    ASSERT_EQ(::symlink(other.path().toStdString().c_str(), directory().c_str()), 0);
    swapped = true;
    r.newName = [](const std::string &name, const std::string &, int) {
        return RenameRun::NewName{name + "2", false};
    };
    r.ask = [](const std::string &, const std::string &) { return RenameAnswer{}; };
    EXPECT_EQ(r.run(), RenameRun::End::Failed);
    EXPECT_EQ(r.failure.step, StepProblem::DirectoryChanged);
    EXPECT_EQ(QDir(other.path()).entryList(QDir::Files), (QStringList{"a", "b"}));
    EXPECT_EQ(QDir(QString::fromStdString(moved)).entryList(QDir::Files), (QStringList{"a", "b"}));
    if (swapped) {
        ::unlink(directory().c_str());
        ::rename(moved.c_str(), directory().c_str());
    }
}

TEST_F(RenameRunTest, EntryReplacedBetweenReadAndRun)
{
    files({"a", "b", "c"});
    newNames = {{"a", "a2"}, {"b", "b2"}, {"c", "c2"}};
    // Made while b still holds its inode, so the number differs.
    betweenReadAndRun = [this] { replaceWithNew("b"); };
    EXPECT_EQ(run(), RenameRun::End::Failed);
    EXPECT_EQ(failure.step, StepProblem::EntryChanged);
    EXPECT_EQ(failure.oldPath, path("b"));
    EXPECT_EQ(disk(), "a2=a b=new c=c ");
}

// An entry put in b's place between the check and the rename moves instead of b: it goes
// back, and the failure says where it is.
TEST_F(RenameRunTest, EntrySwappedInDuringTheRename)
{
    files({"a", "b", "c"});
    newNames = {{"a", "a2"}, {"b", "b2"}, {"c", "c2"}};
    SyscallFault swap{Syscall::Renameat2, 0, "b2"};
    bool once = false;
    swap.before = [&] {
        if (!std::exchange(once, true)) {
            ASSERT_EQ(::rename(path("b").c_str(), path("moved").c_str()), 0);
            replaceWithNew("b");
        }
    };
    SyscallFaults faults({swap});
    EXPECT_EQ(run(), RenameRun::End::Failed);
    EXPECT_EQ(failure.step, StepProblem::SwappedIn);
    EXPECT_EQ(failure.swappedIn, path("b"));
    EXPECT_EQ(disk(), "a2=a b=new c=c moved=b ");
    EXPECT_EQ(reasonTextUtf8(failure),
              "another file took its place just before the rename; that file is back at " +
                  path("b"));
}

// In a long run the checks of plain moves run beside the renames: an entry replaced after the
// plan was made still stops the run at that entry, with the entries before it renamed.
TEST_F(RenameRunTest, EntryReplacedDuringALongRun)
{
    numberedFiles(600);
    betweenReadAndRun = [this] { replaceWithNew("500"); };
    EXPECT_EQ(run(), RenameRun::End::Failed);
    EXPECT_EQ(failure.step, StepProblem::EntryChanged);
    EXPECT_EQ(failure.oldPath, path("500"));
    for (int i = 0; i < 600; ++i) {
        const std::string name = std::to_string(i);
        QFile f(QString::fromStdString(path(i < 500 ? name + "_x" : name)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        ASSERT_EQ(f.readAll().toStdString(), i == 500 ? "new" : name);
    }
    EXPECT_EQ(movesDone, 500u);
}

// exfat-fuse reports one inode for every entry when the directory is read: the run takes
// stat's identities instead, renames, and tells a hard link from another file still.
TEST_F(RenameRunTest, DirectoryWhoseReadGivesOneInodeForAll)
{
    directoryentries::hooks::reportedInode = [](std::uint64_t) { return 4294967295u; };
    readIdentities = false;
    files({"a", "b", "c"});
    newNames = {{"a", "a2"}, {"b", "c"}};
    unselected["c"] = 1;
    answers = {overwrite};
    const RenameRun::End end = run();
    directoryentries::hooks::reportedInode = nullptr;
    EXPECT_EQ(end, RenameRun::End::Completed);
    EXPECT_EQ(asked, std::vector<std::string>{path("c")});
    EXPECT_EQ(disk(), "a2=a c=b ");
}

// Rows matched with their entries in slices on a pool: the first changed row in row order is
// the one reported, whichever slice finds a change first, and nothing moves.
TEST_F(RenameRunTest, ChangedEntriesOfManyRowsOnAPool)
{
    WorkerPool workers(4);
    pool = &workers;
    numberedFiles(9000);
    // Replaced after the rows were read: run() takes the rows' identities from the disk first.
    betweenRowsAndRun = [this] {
        for (const char *name : {"8500", "3000"})
            replaceWithNew(name);
    };
    EXPECT_EQ(run(), RenameRun::End::Failed);
    EXPECT_EQ(failure.step, StepProblem::EntryChanged);
    EXPECT_EQ(failure.oldPath, path("3000"));
    EXPECT_EQ(moves, 0u);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path("0"))));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path("0_x"))));

    // Unchanged, the same rows all go.
    reset();
    numberedFiles(9000);
    betweenRowsAndRun = nullptr;
    EXPECT_EQ(run(), RenameRun::End::Completed);
    EXPECT_EQ(movesDone, 9000u);
}

// A stop lands between files: each file is under its old or its new name, none under a
// temporary one, and the count of moved files is what the run reports.
TEST_F(RenameRunTest, StopInTheMiddle)
{
    for (int i = 0; i < 200; ++i) {
        const std::string name = std::to_string(i);
        write(name, QByteArray::fromStdString(name));
        rows.push_back(name);
        newNames[name] = std::to_string(i + 1);
    }
    newNames["x"] = "y";
    files({"x", "y"}); // a swap through a temporary name too
    newNames["y"] = "x";
    useExchange = false;
    int renames = 0;
    saferename::hooks::beforeRename = [&](const std::string &, const std::string &) {
        if (++renames == 50)
            stop = true;
    };
    EXPECT_EQ(run(), RenameRun::End::Stopped);
    EXPECT_GT(movesDone, 0u);
    EXPECT_LT(movesDone, moves);
    std::size_t renamed = 0;
    for (const QString &name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden)) {
        EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
        QFile f(dir.path() + '/' + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const std::string content = f.readAll().toStdString();
        if (content != name.toStdString()) {
            ++renamed;
            EXPECT_EQ(newNames[content], name.toStdString());
        }
    }
    EXPECT_EQ(renamed, movesDone);
}

// The order of steps is data: a table over moves, without a disk.
TEST(PlanSteps, OrdersChainsAndBreaksCycles)
{
    struct Row {
        const char *what;
        std::vector<std::pair<std::string, std::string>> moves;
        bool exchange;
        std::string steps;
    };
    const std::vector<Row> table = {
        {"chain runs from its far end", {{"1", "2"}, {"2", "3"}, {"3", "4"}}, true, "3>4 2>3 1>2 "},
        {"swap as one exchange", {{"a", "b"}, {"b", "a"}}, true, "a<>b "},
        {"swap through a temporary name", {{"a", "b"}, {"b", "a"}}, false, "a>T0 b>a T0>b "},
        {"three-cycle", {{"a", "b"}, {"b", "c"}, {"c", "a"}}, true, "a>T0 c>a b>c T0>b "},
        {"chain into a cycle", {{"x", "a"}, {"a", "b"}, {"b", "a"}}, true, "a<>b x>a "},
        {"independent", {{"a", "a2"}, {"b", "b2"}}, true, "a>a2 b>b2 "},
        // Where the file system folds case, B is b's name: no exchange, which would leave a's
        // entry under "b".
        {"swap of names that match only folded", {{"a", "B"}, {"b", "a"}}, true, "a>T0 b>a T0>B "},
        // "!": an overwrite answer, whose step puts what it finds in the trash.
        {"swap with a replacement", {{"a", "b!"}, {"b", "a"}}, true, "a>T0 b>a T0>b! "},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.what);
        RenamePlan plan;
        plan.directories.push_back(PlanDirectory{"/d", {}});
        for (const auto &[from, to] : row.moves) {
            PlanMove move;
            move.oldName = from;
            move.replace = to.back() == '!';
            move.newName = move.replace ? to.substr(0, to.size() - 1) : to;
            plan.moves.push_back(move);
        }
        for (PlanMove &move : plan.moves)
            for (std::size_t j = 0; j < plan.moves.size(); ++j)
                if (QString::fromStdString(plan.moves[j].oldName)
                        .compare(QString::fromStdString(move.newName), Qt::CaseInsensitive) == 0)
                    move.blockedBy = long(j);
        planSteps(plan, "run", row.exchange);
        std::string steps;
        for (const PlanStep &step : plan.steps) {
            const auto name = [](const std::string &n) {
                return n.rfind(".quillet-run-", 0) == 0 ? "T" + n.substr(13, n.size() - 17) : n;
            };
            steps += name(step.from) + (step.kind == PlanStep::Kind::Exchange ? "<>" : ">") +
                     name(step.to) + (step.replace ? "! " : " ");
        }
        EXPECT_EQ(steps, row.steps);
    }
}

} // namespace
