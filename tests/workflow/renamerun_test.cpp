#include "workflow/core/renamerun.h"

#include "engine/controlstringengine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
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
             QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden,
                                        QDir::Name)) {
            QFile f(dir.path() + '/' + name);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            out += name.toStdString() + '=' + f.readAll().toStdString() + ' ';
        }
        return out;
    }
    void files(std::initializer_list<const char *> names)
    {
        for (const char *name : names) {
            write(name, name);
            rows.push_back(name);
        }
    }

    RenameRun::End run()
    {
        RenameRun r;
        r.rowSelected = [this](int row) { return unselected.count(rows[size_t(row)]) == 0; };
        r.rowName = [this](int row) { return rows[size_t(row)]; };
        r.rowDirectory = [this](int) { return directory(); };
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
            r.warnLongName = [this] {
                warnedBefore.push_back(disk());
            };
        r.entryDone = [this](int row) { done.push_back(row); };
        const RenameRun::End end = r.run(int(rows.size()));
        failure = r.failure;
        return end;
    }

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
    std::vector<int> done;
    RenameFailure failure;
};

TEST_F(RenameRunTest, SkipsDoNotAdvanceTheCounter)
{
    files({"a", "b", "c", "d", "e", "taken"});
    unselected["taken"] = 1;
    newNames = {{"a", "a2"}, {"b", "taken"}, {"c", std::string(ControlStringEngine::noResult)},
                {"d", "d2"}, {"e", "e2"}};
    answers = {RenameAnswer{0, 0, 0, {}}}; // Skip for b
    EXPECT_EQ(run(), RenameRun::End::Completed);
    EXPECT_EQ(counters, (std::vector<std::string>{"a:0", "b:1", "c:1", "d:1", "e:2"}));
    EXPECT_EQ(done, (std::vector<int>{0, 3, 4}));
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
    EXPECT_EQ(disk(), "a2=a b=b c=c ");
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
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        rows.clear();
        files({"a", "b", "taken"});
        unselected["taken"] = 1;
        newNames = {{"a", "a2"}, {"b", typed ? "taken" : GetParam().name}};
        answers = {RenameAnswer{0, 3, 0, GetParam().name}};
        EXPECT_EQ(run(), RenameRun::End::Failed);
        EXPECT_EQ(failure.problem, GetParam().problem);
        EXPECT_EQ(failure.oldPath, path("b"));
        EXPECT_EQ(failure.newPath, directory() + '/' + GetParam().name);
        EXPECT_EQ(disk(), "a2=a b=b taken=taken ");
        EXPECT_FALSE(QFileInfo::exists(dir.path() + "/../x"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, RenameRunBadName,
    ::testing::Values(BadName{"empty", "", NameProblem::Empty}, BadName{"dot", ".", NameProblem::Dot},
                      BadName{"dotdot", "..", NameProblem::Dot},
                      BadName{"slash", "sub/x", NameProblem::Slash},
                      BadName{"parent", "../x", NameProblem::Slash},
                      BadName{"root", "/", NameProblem::Slash},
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
    newNames = {{"a", sixtyFour}, {"b", std::string(70, 'l')}, {"c", std::string(70, 'm')},
                {"d", accented}};
    EXPECT_EQ(run(), RenameRun::End::Completed);
    ASSERT_EQ(warnedBefore.size(), 1u);
    EXPECT_EQ(warnedBefore[0], "b=b c=c d=d " + sixtyFour + "=a ");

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
        QDir(dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        rows.clear();
        files({"a", "b"});
        newNames = {{"a", "b"}};
        unselected["b"] = 1;
        answers = {RenameAnswer{1, 1, 0, {}}}; // T Overwrite
        const std::string temporary = path(std::string(RenameRun::temporaryName));
        saferename::hooks::renameat2 = [&](const char *from, const char *to, unsigned flags) {
            if (from == temporary && (backRefused || to == path("b"))) {
                errno = EACCES;
                return -1;
            }
            return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
        };
        EXPECT_EQ(run(), RenameRun::End::Failed);
        EXPECT_EQ(failure.outcome.error, EACCES);
        EXPECT_FALSE(failure.throughTemporary);
        EXPECT_EQ(failure.leftAt, backRefused ? temporary : std::string());
        EXPECT_EQ(disk(), backRefused ? "b=b quillet_temp_file=a " : "a=a b=b ");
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

} // namespace
