#include "cli/clirunner.h"

#include "incli.h"

#include "../engine/tagfiles.h"
#include "knownenvironment.h"

#include <gtest/gtest.h>

#include <cstring>

#include "workflow/core/saferename.h"
#include "workflow/core/sqlitefaults.h"
#include "workflow/core/syscallfaults.h"

#include <sqlite3.h>

#include <ctime>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A scratch directory that is also the working directory, so that the table's paths are short.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        useKnownEnvironment();
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        ASSERT_EQ(::chdir(dir.path("").c_str()), 0);
        // A journal of this test's own.
        ASSERT_EQ(::setenv("XDG_STATE_HOME", state.path("").c_str(), 1), 0);
    }
    void TearDown() override { ASSERT_EQ(::chdir(cwd), 0); }

    // Each file holds its own first name, so that the disk shows which file went where.
    // No journal yet, and only the files a and b in the working directory.
    void journalAndFilesAfresh()
    {
        ::unlink(state.path("quillet/journal.sqlite3").c_str());
        for (const auto &entry : std::filesystem::directory_iterator("."))
            std::filesystem::remove_all(entry.path());
        files({"a", "b"});
    }
    void files(std::initializer_list<std::string> names)
    {
        for (const std::string &name : names)
            write(name, name);
    }
    void write(const std::string &name, const std::string &content)
    {
        std::ofstream(name, std::ios::binary) << content;
    }
    void mkdir(const std::string &name) { ASSERT_EQ(::mkdir(name.c_str(), 0755), 0); }

    // "path=content" for every file below the working directory, in byte order; "path/" for
    // directories; hidden entries included.
    static std::string disk(const std::string &at = ".")
    {
        std::map<std::string, std::string> found;
        walk(at, found);
        std::string out;
        for (const auto &[path, content] : found)
            out += path + (content.empty() ? "" : "=" + content) + ' ';
        if (!out.empty())
            out.pop_back();
        return out;
    }
    static void walk(const std::string &at, std::map<std::string, std::string> &found)
    {
        DIR *d = ::opendir(at.c_str());
        ASSERT_NE(d, nullptr);
        while (const dirent *e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string path = at == "." ? name : at + '/' + name;
            struct stat st {};
            ASSERT_EQ(::lstat(path.c_str(), &st), 0);
            if (S_ISDIR(st.st_mode)) {
                found[path + '/'] = "";
                walk(path, found);
            } else {
                std::ifstream f(path, std::ios::binary);
                std::stringstream content;
                content << f.rdbuf();
                found[path] = content.str();
            }
        }
        ::closedir(d);
    }

    TempDir dir;
    TempDir state;
    char cwd[4096];
};

// One command line over a fresh directory: the files, then exit status and disk afterwards.
struct RunCase {
    const char *name;
    std::vector<std::string> files;
    std::vector<std::string> args;
    int status;
    const char *diskAfter;
    const char *errHas = ""; // a piece of standard error
};

void PrintTo(const RunCase &c, std::ostream *os)
{
    *os << c.name;
}

class CliRunTest : public CliTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(CliRunTest, ExitStatusAndDisk)
{
    const RunCase &c = GetParam();
    for (const std::string &f : c.files) {
        if (!f.empty() && f.back() == '/')
            mkdir(f.substr(0, f.size() - 1));
        else
            files({f});
    }
    const Result r = cli(c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(disk(), c.diskAfter) << r.out << r.err;
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
}

// Counters follow the order of the PATHs, so "n(1)!" over PATHs names them by their place.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliRunTest,
    ::testing::Values(
        RunCase{"DryRunChangesNothing", {"a", "b"}, {"au"}, 0, "a=a b=b"},
        RunCase{"Execute", {"a", "b", ".hidden"}, {"-x", "au"}, 0, ".hidden=.hidden A=a B=b"},
        RunCase{"Chain", {"1", "2", "3"}, {"-x", "n(2)!", "1", "2", "3"}, 0, "2=1 3=2 4=3"},
        RunCase{"Swap", {"1", "2"}, {"-x", "n(1)!", "2", "1"}, 0, "1=2 2=1"},
        RunCase{"Cycle", {"1", "2", "3"}, {"-x", "n(1)!", "3", "1", "2"}, 0, "1=3 2=1 3=2"},
        RunCase{"TwoRowsToOneNameRenameNothing",
                {"a", "b"},
                {"-x", "<x>!"},
                1,
                "a=a b=b",
                "also the new name of a"},
        RunCase{"TwoRowsToOneNameSkip",
                {"a", "b"},
                {"-x", "--skip-conflicts", "<x>!"},
                1,
                "b=b x=a",
                "skipped, conflict: b"},
        RunCase{"OutsiderBlocksTheRun",
                {"a", "b", "A"},
                {"-x", "au", "a", "b"},
                1,
                "A=A a=a b=b",
                "A exists"},
        RunCase{"OutsiderSkipped",
                {"a", "b", "A"},
                {"-x", "--skip-conflicts", "au", "a", "b"},
                1,
                "A=A B=b a=a"},
        RunCase{"OutsiderOverwritten",
                {"a", "b", "A"},
                {"-x", "--overwrite", "au", "a", "b"},
                0,
                "A=a B=b"},
        // "1" keeps its place only when "2" can leave, and "2" is held by an outsider.
        RunCase{"ChainEndHeldByOutsider",
                {"1", "2", "3"},
                {"-x", "n(2)!", "1", "2"},
                1,
                "1=1 2=2 3=3",
                "1 → 2 (2 keeps that name)"},
        RunCase{"ChainEndOverwritten",
                {"1", "2", "3"},
                {"-x", "--overwrite", "n(2)!", "1", "2"},
                0,
                "2=1 3=2"},
        // An entry of the run that keeps its name is replaced as an outsider would be...
        RunCase{"NameKeptByRowOfTheRunIsReplaced",
                {"a", "b"},
                {"-x", "--overwrite", "c-\"a\"-\"b\""},
                0,
                "b=a"},
        // ...but without --overwrite it is a conflict.
        RunCase{"NameKeptByRowOfTheRun",
                {"a", "b"},
                {"-x", "c-\"a\"-\"b\""},
                1,
                "a=a b=b",
                "b keeps that name"},
        RunCase{"RefusedFromText",
                {"ab", "cd"},
                {"-x", "c-\"a\"-\"/\""},
                1,
                "ab=ab cd=cd",
                "contains \"/\""},
        RunCase{"RefusedSkipped",
                {"ab", "cd"},
                {"-x", "--skip-conflicts", "c-\"a\"-\"/\"|B*"},
                1,
                "Cd=cd ab=ab"},
        RunCase{"RefusedDotDot", {"a"}, {"-x", "<..>!"}, 1, "a=a", "no file names"},
        RunCase{"NoResultIsUnchanged", {"ab", "abcd"}, {"-x", "--", "---*"}, 0, "ab=ab d=abcd"},
        RunCase{
            "DashControlStringNeedsDoubleDash", {"abcd"}, {"---*"}, 2, "abcd=abcd", "after '--'"},
        RunCase{
            "Filter", {"a.txt", "b.log"}, {"-x", "-f", "txt$", "au"}, 0, "A.TXT=a.txt b.log=b.log"},
        RunCase{"FilterLeavesOutATakenName",
                {"a.txt", "b.log"},
                {"-x", "-f", "txt$", "c-\"a.txt\"-\"b.log\""},
                1,
                "a.txt=a.txt b.log=b.log",
                "b.log exists"},
        RunCase{"FilterCaseSensitive",
                {"a.TXT", "b.txt"},
                {"-x", "-f", "txt", "au"},
                0,
                "B.TXT=b.txt a.TXT=a.TXT"},
        RunCase{"DirectoryRowsFlat", {"d/", "f"}, {"-x", "au"}, 0, "D/ F=f"},
        RunCase{
            "FileAndItsDirectoryCountOnce", {"a", "b"}, {"-x", "n(1)!", "b", "."}, 0, "1=b 2=a"},
        RunCase{"MissingPath",
                {"a"},
                {"-x", "au", "a", "nope"},
                1,
                "a=a",
                "nope: No such file or directory"},
        RunCase{"RejectedControlString",
                {"a"},
                {"-x", "zz<"},
                2,
                "a=a",
                "There is not correct control string"},
        RunCase{"RejectedWithoutEntries",
                {"d/"},
                {"zz<", "d"},
                2,
                "d/",
                "There is not correct control string"},
        RunCase{"BadPattern",
                {"a"},
                {"-x", "r-'(a'-'x'"},
                2,
                "a=a",
                "Error in the regular expression at offset 2: missing closing parenthesis"},
        RunCase{
            "RunawayPattern",
            {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab"},
            {"-x", "r-'(a+)+$'-'x'"},
            2,
            "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab",
            "Matching gave up at: aaaa"},
        RunCase{"BadFilter", {"a"}, {"-x", "-f", "(", "au"}, 2, "a=a", "invalid filter"},
        // Nested quantifiers over a long run of "a": the filter ends at once, nothing moves.
        RunCase{"RunawayFilter",
                {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "c"},
                {"-x", "-f", "(a+)+$", "au"},
                2,
                "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab="
                "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab c=c",
                "too costly for these names; matching gave up at: aaaa"},
        RunCase{"UsageError", {"a"}, {"-x"}, 2, "a=a", "missing control string"},
        RunCase{"NothingToUndo", {"a"}, {"--undo", "-x"}, 1, "a=a", "there is no rename to undo"}),
    [](const auto &info) { return std::string(info.param.name); });

// A run done here is in the journal: the dry undo shows it, -x reverses it, history says so.
TEST_F(CliTest, UndoAfterExecute)
{
    files({"1.t", "2.t", "3.t"});
    ASSERT_EQ(cli({"-x", "--", "-n(2)*"}).status, 0); // a chain: each name frees the next
    ASSERT_EQ(disk(), "2.t=1.t 3.t=2.t 4.t=3.t");
    Result r = cli({"--undo"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("/4.t → 3.t"), std::string::npos) << r.out;
    EXPECT_EQ(disk(), "2.t=1.t 3.t=2.t 4.t=3.t"); // only shown
    r = cli({"--undo", "-x"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(disk(), "1.t=1.t 2.t=2.t 3.t=3.t");
    r = cli({"--history"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("3 files  undone"), std::string::npos) << r.out;
    EXPECT_EQ(cli({"--undo", "-x"}).status, 1); // nothing left to undo
}

// Counts read as English does: "1 file", never "1 files".
TEST_F(CliTest, HistoryCountsInTheSingular)
{
    files({"a"});
    ASSERT_EQ(cli({"-x", "--", "<x>*"}).status, 0);
    const Result r = cli({"--history"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("  1 file  done"), std::string::npos) << r.out;
    EXPECT_NE(cli({"--undo"}).err.find(", 1 file, "), std::string::npos);
}

// The history and the undo show a control string as it was typed, backslashes and all.
TEST_F(CliTest, HistoryShowsTheControlStringAsTyped)
{
    files({"a"});
    const std::string quoting = R"x(r-"^(.)"-"\U\1")x";
    ASSERT_EQ(cli({"-x", "--", quoting}).status, 0);
    ASSERT_EQ(disk(), "A=a");
    const Result r = cli({"--history"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("  1 file  done  " + quoting + "  "), std::string::npos) << r.out;
    EXPECT_NE(cli({"--undo"}).err.find(", 1 file, " + quoting + "\n"), std::string::npos);
}

// A run made with relative paths is undone from any working directory.
TEST_F(CliTest, UndoFromAnotherDirectory)
{
    files({"a", "b"});
    ASSERT_EQ(cli({"-x", "au", "."}).status, 0);
    ASSERT_EQ(disk(), "A=a B=b");
    TempDir elsewhere;
    ASSERT_EQ(::chdir(elsewhere.path("").c_str()), 0);
    const std::string history = cli({"--history"}).out;
    std::string absolute = dir.path("");
    absolute.pop_back(); // the trailing slash
    EXPECT_NE(history.find("  " + absolute + "\n"), std::string::npos) << history;
    const Result r = cli({"--undo", "-x"});
    ASSERT_EQ(::chdir(dir.path("").c_str()), 0);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(disk(), "a=a b=b");
}

// A journal that fails to record: the run is refused, stopped or its end not recorded, the
// undo not marked done; each says which journal and why, and ends with problems.
TEST_F(CliTest, AJournalThatCannotRecordIsSaidAndEndsWithProblems)
{
    const std::string full =
        state.path("quillet/journal.sqlite3") + ": " + ::sqlite3_errstr(SQLITE_FULL);
    struct Case {
        const char *what;
        const char *sql;
        std::vector<std::string> args;
        const char *diskAfter;
        std::string errHas;
    };
    const std::vector<Case> table = {
        {"the run itself",
         "INSERT INTO runs",
         {"-x", "au"},
         "a=a b=b",
         "nothing renamed: the journal refused the run: " + full},
        {"a replacement",
         "INTO trashed VALUES",
         {"-x", "--overwrite", "c-\"a\"-\"b\"", "a"},
         "a=a b=b",
         full},
        {"the run's end",
         "finished = 1, completed",
         {"-x", "au"},
         "A=a B=b",
         "the journal could not record the run: " + full},
        {"the undo's end", "SET undo = 2", {"--undo", "-x"}, "a=a b=b", "quillet-cli: " + full},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.what);
        journalAndFilesAfresh();
        if (c.args.front() == "--undo") {
            ASSERT_EQ(cli({"-x", "au"}).status, 0);
        }
        SqliteFaults faults({{SqliteCall::Step, SQLITE_FULL, c.sql}});
        const Result r = cli(c.args);
        EXPECT_EQ(faults.hits(0), 1u);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(disk(), c.diskAfter) << r.err;
        EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
    }
}

// A journal read that fails is said, naming the journal, and ends with problems: an empty
// history or "no rename to undo" would tell the user something untrue.
TEST_F(CliTest, AJournalThatCannotBeReadIsSaidAndEndsWithProblems)
{
    const std::string failed =
        "quillet-cli: the journal cannot be read: " + state.path("quillet/journal.sqlite3") + ": " +
        ::sqlite3_errstr(SQLITE_IOERR);
    struct Case {
        const char *what;
        const char *sql;
        std::vector<std::string> args;
    };
    const std::vector<Case> table = {
        {"the history", "FROM runs ORDER BY id DESC", {"--history"}},
        {"the history as JSON", "FROM runs ORDER BY id DESC", {"--history", "--json"}},
        {"a run's directories", "FROM directories WHERE run", {"--history"}},
        {"the run to undo", "WHERE undo != ?", {"--undo", "-x"}},
        {"the undo's plan", "FROM plans WHERE run", {"--undo"}},
        {"the undo's replaced entries", "FROM trashed WHERE run", {"--undo"}},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.what);
        journalAndFilesAfresh();
        ASSERT_EQ(cli({"-x", "au"}).status, 0);
        SqliteFaults faults({{SqliteCall::Step, SQLITE_IOERR, c.sql}});
        const Result r = cli(c.args);
        EXPECT_EQ(faults.hits(0), 1u);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(disk(), "A=a B=b") << r.err;
        EXPECT_NE(r.err.find(failed), std::string::npos) << r.err;
    }
}
// A damaged journal is set aside, and said so; one that cannot be opened is no usage error.
TEST_F(CliTest, DamagedAndUnusableJournalsAreSaid)
{
    files({"a"});
    ASSERT_EQ(::mkdir(state.path("quillet").c_str(), 0700), 0);
    const std::string journal = state.path("quillet/journal.sqlite3");
    write(journal, std::string(8192, 'x'));
    Result r = cli({"--undo", "-x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("quillet-cli: the journal of rename runs was damaged: it was kept as " +
                         journal + ".damaged-"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(" and a new one was started"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("there is no rename to undo"), std::string::npos) << r.err;

    write(journal, std::string(8192, 'x'));
    r = cli({"-x", "au", "a"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("the journal of rename runs was damaged"), std::string::npos) << r.err;
    EXPECT_EQ(disk(), "A=a");

    std::filesystem::remove_all(state.path("quillet"));
    ASSERT_EQ(::symlink(dir.path("").c_str(), state.path("quillet").c_str()), 0);
    for (const char *option : {"--history", "--undo"}) {
        r = cli({option});
        EXPECT_EQ(r.status, 1) << option;
        EXPECT_NE(r.err.find("the journal cannot be opened: " + state.path("quillet") +
                             ": is a symbolic link"),
                  std::string::npos)
            << r.err;
    }
}

// What --overwrite replaces goes to the trash and the undo brings it back; where no trash can
// take it, nothing is replaced.
TEST_F(CliTest, OverwriteMovesTheReplacedFileToTheTrash)
{
    const char *oldData = std::getenv("XDG_DATA_HOME");
    const std::string saved = oldData ? oldData : "";
    TempDir data;
    ASSERT_EQ(::setenv("XDG_DATA_HOME", data.path("data").c_str(), 1), 0);
    const auto content = [](const std::string &path) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return f ? s.str() : std::string("<missing>");
    };
    files({"a", "b", "A"});
    Result r = cli({"-x", "--overwrite", "au", "a", "b"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(disk(), "A=a B=b");
    EXPECT_EQ(content(data.path("data/Trash/files/A")), "A");
    EXPECT_NE(content(data.path("data/Trash/info/A.trashinfo")).find("\nPath=/"),
              std::string::npos);
    r = cli({"--undo"});
    EXPECT_NE(r.out.find("from trash " + data.path("data/Trash/files/A") + " → "),
              std::string::npos)
        << r.out;
    EXPECT_EQ(disk(), "A=a B=b"); // only shown
    r = cli({"--undo", "-x"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(disk(), "A=A a=a b=b");
    EXPECT_EQ(content(data.path("data/Trash/files/A")), "<missing>");
    EXPECT_EQ(content(data.path("data/Trash/info/A.trashinfo")), "<missing>");

    ASSERT_EQ(::rename(data.path("data/Trash").c_str(), data.path("data/old").c_str()), 0);
    write(data.path("data/Trash"), "no directory");
    r = cli({"-x", "--overwrite", "au", "a", "b"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot rename ./a to ./A: the file to replace cannot be moved to the "
                         "trash: " +
                         data.path("data/Trash") + ": "),
              std::string::npos)
        << r.err;
    EXPECT_EQ(disk(), "A=A a=a b=b"); // the run ends at the first failure
    if (oldData)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

TEST_F(CliTest, UndoNeverMovesOverANewFile)
{
    files({"a", "b"});
    ASSERT_EQ(cli({"-x", "au"}).status, 0);
    write("a", "new");
    const Result r = cli({"--undo", "-x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("left alone"), std::string::npos) << r.err;
    EXPECT_EQ(disk(), "A=a a=new b=b");
}

TEST_F(CliTest, TableShowsEveryStatus)
{
    files({"ab", "b", "c", "c2", "x"});
    const Result r = cli({"--color=never", "c-\"c\"-\"x\"|c-\"a\"-\"/\"", "ab", "b", "c", "c2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "refused    ab → /b  (the new name contains \"/\")\n"
                     "unchanged  b\n"
                     "conflict   c → x  (x exists)\n"
                     "ok         c2 → x2\n");
    EXPECT_EQ(r.err, "quillet-cli: 1 conflicting, 1 refused\n");
    EXPECT_EQ(disk(), "ab=ab b=b c=c c2=c2 x=x");
}

// A table long enough to be made in slices over the pool, and in more than one block of them:
// every row once, in order.
TEST_F(CliTest, ALongTableKeepsItsRowsInOrder)
{
    const int count = 33000;
    std::string expected;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%05d", i);
        const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
        std::string upper = name;
        upper[0] = 'F';
        expected += "ok         " + std::string(name) + " \xE2\x86\x92 " + upper + "\n";
    }
    const Result r = cli({"--color=never", "au"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == expected) << "the table differs from its rows in order";
}

TEST_F(CliTest, ColorOnlyOnATerminalOrWhenAsked)
{
    files({"a"});
    EXPECT_EQ(cli({"au"}, {}, false).out, "ok         a → A\n");
    EXPECT_EQ(cli({"au"}, {}, true).out, "\033[32mok\033[0m         a → A\n");
    EXPECT_EQ(cli({"--color=never", "au"}, {}, true).out, "ok         a → A\n");
    EXPECT_EQ(cli({"--color=always", "au"}, {}, false).out, "\033[32mok\033[0m         a → A\n");
}

// On a terminal, a set NO_COLOR or a dumb terminal turns the colour off unless it is asked for;
// an empty NO_COLOR asks for nothing.
TEST_F(CliTest, NoColorAndDumbTerminalsTurnColourOff)
{
    files({"a"});
    const std::string plain = "ok         a → A\n", green = "\033[32mok\033[0m         a → A\n";
    const struct {
        const char *variable, *value;
        bool coloured;
    } rows[] = {{"NO_COLOR", "1", false},
                {"NO_COLOR", "", true},
                {"TERM", "dumb", false},
                {"TERM", "", true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.variable) + "=" + row.value);
        useKnownEnvironment();
        ASSERT_EQ(::setenv(row.variable, row.value, 1), 0);
        EXPECT_EQ(cli({"au"}, {}, true).out, row.coloured ? green : plain);
        EXPECT_EQ(cli({"--color=always", "au"}, {}, true).out, green);
    }
    useKnownEnvironment();
}

// A name that carries terminal escapes must not reach the terminal raw.
TEST_F(CliTest, EscapeSequencesInNamesAreShownEscaped)
{
    files({"evil\033[2J\033]0;owned\007x"});
    const Result r = cli({"au"}, {}, true);
    EXPECT_NE(r.out.find("evil\\x1B[2J\\x1B]0;owned\\x07x"), std::string::npos) << r.out;
    // The only escapes left are the status colour's.
    std::string rest = r.out;
    for (const char *colour : {"\033[32m", "\033[0m"})
        for (std::size_t at; (at = rest.find(colour)) != std::string::npos;)
            rest.erase(at, std::strlen(colour));
    EXPECT_EQ(rest.find('\033'), std::string::npos) << r.out;
    EXPECT_EQ(rest.find('\007'), std::string::npos) << r.out;
}

// In a shared directory with the sticky bit, another user's file cannot be replaced: the message
// names that file, not the one that was to take its name.
TEST_F(CliTest, AnotherUsersFileInAStickyDirectoryIsNamed)
{
    TempDir shared;
    const std::string sticky = shared.path("tmp");
    ASSERT_EQ(::chmod(shared.path("").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(sticky.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
    const uid_t other = 65534;
    for (const char *folder : {"home", "state"}) {
        ASSERT_EQ(::mkdir(shared.path(folder).c_str(), 0700), 0);
        ASSERT_EQ(::chown(shared.path(folder).c_str(), other, other), 0);
    }
    std::ofstream(sticky + "/A") << "root's";
    std::ofstream(sticky + "/a") << "mine";
    ASSERT_EQ(::chown((sticky + "/a").c_str(), other, other), 0);
    const std::string report = shared.path("home/report");
    ::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::getuid() != 0 || ::setgid(other) != 0 || ::setuid(other) != 0)
            ::_exit(77);
        ::setenv("HOME", shared.path("home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", shared.path("home/data").c_str(), 1);
        ::setenv("XDG_STATE_HOME", shared.path("state").c_str(), 1);
        if (::chdir(sticky.c_str()) != 0)
            ::_exit(2);
        const Result r = cli({"-x", "--overwrite", "au", "a"});
        std::ofstream(report) << r.status << ' ' << r.err;
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "needs root to act as another user";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(report);
    std::stringstream said;
    said << in.rdbuf();
    EXPECT_EQ(said.str().rfind("1 ", 0), 0u) << said.str();
    EXPECT_NE(said.str().find("cannot rename ./a to ./A: the file to replace cannot be moved to "
                              "the trash: ./A: belongs to another user, and in this directory "
                              "only its owner may move or replace it"),
              std::string::npos)
        << said.str();
    std::ifstream mine(sticky + "/a"), roots(sticky + "/A");
    std::stringstream a, A;
    a << mine.rdbuf();
    A << roots.rdbuf();
    EXPECT_EQ(a.str() + "/" + A.str(), "mine/root's");
}

// Nor one that turns the rest of its line around or hides between letters.
TEST_F(CliTest, BidiAndZeroWidthCharactersInNamesAreShownEscaped)
{
    files({"photo\xe2\x80\xaegpj.exe", "a\xe2\x80\x8b"});
    const Result r = cli({"au"});
    EXPECT_NE(r.out.find("photo\\xE2\\x80\\xAEgpj.exe → PHOTO\\xE2\\x80\\xAEGPJ.EXE"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("a\\xE2\\x80\\x8B → A\\xE2\\x80\\x8B"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\xe2\x80"), std::string::npos) << r.out;
}

TEST_F(CliTest, Print0GivesChangedEntriesOnly)
{
    mkdir("d");
    files({"d/a", "d/B", "d/c d", "d/x"});
    const Result r = cli({"--print0", "au", "d/", "d/x"});
    EXPECT_EQ(r.status, 0);
    using namespace std::string_literals;
    EXPECT_EQ(r.out, "d/a\0d/A\0d/c d\0d/C D\0d/x\0d/X\0"s);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(disk(), "d/ d/B=d/B d/a=d/a d/c d=d/c d d/x=d/x");
    // A name that begins with "-" keeps its directory, so that no program takes it for an option.
    files({"-n"});
    EXPECT_EQ(cli({"--print0", "au", "--", "-n"}).out, "./-n\0./-N\0"s);
    // Neither a row whose new name is taken nor one whose new name is refused.
    files({"a1", "b1", "ka"});
    EXPECT_EQ(cli({"--print0", "c-\"a\"-\"b\"", "a1", "b1", "ka"}).out, "./ka\0./kb\0"s);
    EXPECT_EQ(cli({"--print0", "c-\"a\"-\"/\"", "a1", "b1"}).out, ""s);
}

TEST_F(CliTest, NamesThatAreNotUtf8)
{
    const std::string name = "\xff\xfe-\xc3\xa9t\xe9.txt"; // stray bytes around a valid é
    files({name});
    Result r = cli({"--color=never", "c-\"t\"-\"T\""});
    EXPECT_EQ(r.out, "ok         \\xFF\\xFE-\xc3\xa9t\\xE9.txt → \\xFF\\xFE-\xc3\xa9T\\xE9.TxT\n");
    using namespace std::string_literals;
    r = cli({"--print0", "c-\"t\"-\"T\""});
    EXPECT_EQ(r.out, "./" + name + '\0' + "./\xff\xfe-\xc3\xa9T\xe9.TxT" + '\0');
    r = cli({"-x", "c-\"t\"-\"T\""});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(disk(), "\xff\xfe-\xc3\xa9T\xe9.TxT=" + name);
}

TEST_F(CliTest, RecursiveRenamesFilesInOrder)
{
    mkdir("d");
    mkdir("d/sub");
    mkdir("d/.hid");
    files({"d/b", "d/sub/a", "d/Z", "d/.hid/h"});
    ASSERT_EQ(::symlink("sub", "d/link"), 0);
    const Result r = cli({"-x", "-r", "n(1)<_>*", "d"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Listing order b, sub/…, Z; the link to a directory is not entered.
    EXPECT_EQ(disk(), "d/ d/.hid/ d/.hid/h=d/.hid/h d/1_b=d/b d/3_Z=d/Z d/link d/sub/ "
                      "d/sub/2_a=d/sub/a");
}

TEST_F(CliTest, NullSeparatedPathsFromStandardInput)
{
    mkdir("d");
    files({"d/b", "d/a", "d/c", "d/l\nf"});
    using namespace std::string_literals;
    const Result r = cli({"-0", "-x", "n(1)<_>*"}, "d/c\0d/a\0d/l\nf\0"s);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(disk(), "d/ d/1_c=d/c d/2_a=d/a d/3_l\nf=d/l\nf d/b=d/b");
    // The last path needs no NUL after it.
    files({"d/e", "d/f"});
    EXPECT_EQ(cli({"-0", "-x", "au"}, "d/e\0d/f"s).status, 0);
    EXPECT_EQ(disk(), "d/ d/1_c=d/c d/2_a=d/a d/3_l\nf=d/l\nf d/E=d/e d/F=d/f d/b=d/b");
    // No PATHs on standard input: nothing at all, not the current directory.
    const Result none = cli({"-0", "-x", "au"}, "");
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(disk(), "d/ d/1_c=d/c d/2_a=d/a d/3_l\nf=d/l\nf d/E=d/e d/F=d/f d/b=d/b");
}

// A standard input that breaks off is not the end of the list: the paths or pairs read so far
// would rename only part of what the user gave.
TEST_F(CliTest, StandardInputThatCannotBeReadRenamesNothing)
{
    mkdir("d");
    files({"d/a", "d/b"});
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"-0", "-x", "au"}, "cannot read the paths from standard input: "},
        {{"-x", "--from-map", "-"}, "cannot read the map from standard input: "},
    };
    for (const auto &[args, said] : cases) {
        char *errData = nullptr;
        std::size_t errSize = 0;
        CliStreams s;
        s.out = std::tmpfile();
        s.err = open_memstream(&errData, &errSize);
        s.in = std::fopen("d", "r"); // a directory: every read fails with EISDIR
        ASSERT_NE(s.in, nullptr);
        const int status = runCli(args, s);
        std::fclose(s.in);
        std::fclose(s.out);
        std::fclose(s.err);
        const std::string err(errData, errSize);
        std::free(errData);
        EXPECT_EQ(status, 1) << args[1];
        EXPECT_NE(err.find(said + std::string(std::strerror(EISDIR))), std::string::npos) << err;
        EXPECT_EQ(disk(), "d/ d/a=d/a d/b=d/b");
    }
}

TEST_F(CliTest, NameRefusedFromATag)
{
    Trailer t;
    t.title = "AC/DC";
    write("song.mp3", std::string(64, 'x') + t.bytes());
    t.title = "Fine";
    write("other.mp3", std::string(64, 'y') + t.bytes());
    const Result dry = cli({"--color=never", "Tt<.mp3>!"});
    EXPECT_EQ(dry.status, 1);
    EXPECT_EQ(dry.out, "ok         other.mp3 → Fine.mp3\n"
                       "refused    song.mp3 → AC/DC.mp3  (the new name contains \"/\")\n");
    EXPECT_EQ(cli({"-x", "Tt<.mp3>!"}).status, 1);
    struct stat st {};
    EXPECT_EQ(::stat("song.mp3", &st), 0);
    EXPECT_EQ(::stat("other.mp3", &st), 0);
    EXPECT_EQ(cli({"-x", "--skip-conflicts", "Tt<.mp3>!"}).status, 1);
    EXPECT_EQ(::stat("Fine.mp3", &st), 0);
    EXPECT_EQ(::stat("song.mp3", &st), 0);
}

TEST_F(CliTest, ShiftOfAThousandNames)
{
    std::vector<std::string> args{"-x", "n(2)!"};
    std::string expected;
    std::map<std::string, std::string> after;
    for (int i = 1; i <= 1000; ++i) {
        files({std::to_string(i)});
        args.push_back(std::to_string(i));
        after[std::to_string(i + 1)] = std::to_string(i);
    }
    for (const auto &[name, content] : after)
        expected += name + '=' + content + ' ';
    expected.pop_back();
    const Result r = cli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(disk(), expected);
}

// The read that lists a directory also knows its names outside the run: hidden ones, FIFOs,
// names the filter leaves out.
TEST_F(CliTest, LargeDirectoryFindsNamesOutsideTheListing)
{
    mkdir("d");
    for (int i = 0; i < 100; ++i) {
        const std::string n = std::to_string(1000 + i).substr(1);
        files({"d/a" + n, "d/b" + n});
    }
    files({"d/.b007"});
    ASSERT_EQ(::mkfifo("d/A042", 0600), 0);
    Result r = cli({"--color=never", "<.>*", "d"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("conflict   d/b007 → .b007  (d/.b007 exists)\n"), std::string::npos);
    r = cli({"--color=never", "-f", "^a", "au", "d"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("conflict   d/a042 → A042  (d/A042 exists)\n"), std::string::npos);
    // b023 is no row of the run here, so its name is taken for a023's new name.
    r = cli({"-x", "--skip-conflicts", "-f", "^a", "c-\"a023\"-\"b023\"|c-\"a04\"-\"A04\"", "d"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("d/a042 → A042 (d/A042 exists)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("d/a023 → b023 (d/b023 exists)"), std::string::npos) << r.err;
    struct stat st {};
    EXPECT_EQ(::lstat("d/A040", &st), 0);
    EXPECT_EQ(::lstat("d/a000", &st), 0);
    EXPECT_EQ(::lstat("d/a023", &st), 0);
    EXPECT_EQ(::lstat("d/a042", &st), 0);
    EXPECT_EQ(::lstat("d/b042", &st), 0);
    EXPECT_TRUE(::lstat("d/A042", &st) == 0 && S_ISFIFO(st.st_mode));
}

// Random small directories with rows in random order onto numbered names, some held by entries
// outside the run: whatever the dry run shows is what -x does, and no file is ever lost.
TEST_F(CliTest, ExecuteDoesWhatTheDryRunShows)
{
    std::srand(12);
    const std::vector<std::vector<std::string>> policies{
        {}, {"--skip-conflicts"}, {"--overwrite"}, {"--skip-conflicts", "--overwrite"}};
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (const auto &entry : std::filesystem::directory_iterator("."))
            std::filesystem::remove_all(entry.path());
        std::vector<std::string> present, rows;
        for (int k = 0; k < 7; ++k)
            if (std::rand() % 3 != 0) {
                present.push_back(std::to_string(k));
                files({present.back()});
                if (std::rand() % 4 != 0)
                    rows.push_back(present.back());
            }
        for (std::size_t i = rows.size(); i > 1; --i)
            std::swap(rows[i - 1], rows[std::size_t(std::rand()) % i]);
        if (rows.empty())
            continue;
        const std::vector<std::string> &policy = policies[std::size_t(round) % policies.size()];
        std::vector<std::string> args{"--color=never"};
        args.insert(args.end(), policy.begin(), policy.end());
        args.push_back("n(" + std::to_string(std::rand() % 4) + ")!");
        args.insert(args.end(), rows.begin(), rows.end());

        const Result dry = cli(args);
        std::map<std::string, std::string> moving; // old name -> new name
        std::istringstream lines(dry.out);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string status, old, arrow, next;
            words >> status >> old >> arrow >> next;
            if (status == "ok")
                moving[old] = next;
        }
        const bool clean = dry.status == 0;
        const bool executes =
            clean || std::find(policy.begin(), policy.end(), "--skip-conflicts") != policy.end();
        std::map<std::string, std::string> expected; // name -> content
        for (const std::string &name : present)
            expected[name] = name;
        if (executes) {
            for (const auto &[old, next] : moving)
                expected.erase(old);
            for (const auto &[old, next] : moving)
                expected[next] = old;
        }
        std::string expectedDisk;
        for (const auto &[name, content] : expected)
            expectedDisk += name + '=' + content + ' ';
        if (!expectedDisk.empty())
            expectedDisk.pop_back();

        std::vector<std::string> execute = args;
        execute.insert(execute.begin(), "-x");
        const Result run = cli(execute);
        EXPECT_EQ(run.status, dry.status) << dry.out << run.err;
        EXPECT_EQ(disk(), expectedDisk) << dry.out << run.err;
        EXPECT_EQ(run.err.find("after the plan"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("cannot rename"), std::string::npos) << run.err;
    }
}

TEST_F(CliTest, ProgressOnATerminalOnly)
{
    mkdir("d");
    for (int i = 0; i < 10; ++i)
        files({"d/f" + std::to_string(i)});
    // The first rename waits, so that the run outlasts the progress delay.
    bool first = true;
    saferename::hooks::beforeRename = [&](const std::string &, const std::string &) {
        if (std::exchange(first, false))
            ::usleep(400 * 1000);
    };
    Result r = cli({"-x", "n(1)<_>*", "d"}, {}, true, true);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("\rquillet-cli: 0 of 10 renamed", 0), 0u) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - 4), "\r\033[K"); // the line is cleared at the end
    first = true;
    r = cli({"-x", "--", "-*", "d"}, {}, false, true);
    saferename::hooks::beforeRename = nullptr;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

// A file born after its directory was read is another file, whatever its inode number: as if
// b had been deleted and made again with the same number between the read and the run.
TEST_F(CliTest, FileBornAfterTheReadIsNotRenamed)
{
    files({"a", "b"});
    SyscallFault reborn{Syscall::Statat, 0, "b"};
    reborn.times = 0;
    reborn.alter = [](struct statx &st) {
        st.stx_mask |= STATX_BTIME;
        st.stx_btime.tv_sec = std::int64_t(::time(nullptr)) + 100;
    };
    SyscallFaults faults({reborn});
    const Result r = cli({"-x", "au"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("changed since the directory was read"), std::string::npos) << r.err;
    EXPECT_EQ(disk(), "A=a b=b");
}

TEST_F(CliTest, HardLinkOfTheSameFileIsAConflict)
{
    files({"a"});
    ASSERT_EQ(::link("a", "A"), 0);
    const Result r = cli({"-x", "au", "a"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("another name of the same file"), std::string::npos) << r.err;
    EXPECT_EQ(disk(), "A=a a=a");
}

TEST_F(CliTest, HelpAndVersionOnStandardOutput)
{
    const Result help = cli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: quillet-cli [OPTIONS] CONTROL [PATH...]\n", 0), 0u);
    EXPECT_EQ(help.err, "");
    const Result version = cli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("quillet-cli ", 0), 0u);
}

} // namespace
