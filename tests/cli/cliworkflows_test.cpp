// Presets, name maps, edited names and JSON on the command line, run in-process over a scratch
// directory that is also the working directory.
#include "cli/cliedit.h"
#include "cli/clijson.h"
#include "cli/climap.h"
#include "cli/clirunner.h"
#include "workflow/core/journal.h"
#include "workflow/core/runlock.h"

#include "incli.h"

#include "../engine/tagfiles.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::string_literals;

// Runs the command line inside the test process through cli() and checks its exit status, its
// output and what the scratch directory holds afterwards. WorkflowTest moves the process into that
// directory and points the environment at a second one, which holds journal, presets, maps and
// editor scripts. files() fills each file with its first name and disk() prints name and content
// together, so a rename shows as a mismatch between the two. Map and edit cases are tables of
// input, status, disk and message run by one body each, while JSON output is parsed and its paths
// turned back into bytes before comparing. A few tests call library functions directly, for the
// editor choice, text round trips and the run lock.
std::string fileText(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream content;
    content << f.rdbuf();
    return content.str();
}

// Working directory and environment belong to the whole process, so two of these tests cannot run
// at once in threads. Environment variables are not put back in TearDown; the next SetUp sets them
// anew, except EDITOR, which a test that depends on it must set or unset itself.
class WorkflowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The starting directory is kept so that TearDown can return to it. A failed ASSERT in
        // SetUp keeps the test body from running, so no rename happens in a directory other than
        // the scratch one.
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        ASSERT_EQ(::chdir(dir.path("").c_str()), 0);
        // A journal and presets of this test's own.
        ASSERT_EQ(::setenv("XDG_STATE_HOME", home.path("state").c_str(), 1), 0);
        ASSERT_EQ(::setenv("XDG_CONFIG_HOME", home.path("config").c_str(), 1), 0);
        // VISUAL wins over EDITOR, as EditorChoice checks, so a value inherited from the
        // developer's shell would start that editor in place of the script from editor().
        ASSERT_EQ(::unsetenv("VISUAL"), 0);
        // The editor script of InterruptWhileEditing sends SIGINT to this pid; since cli() runs
        // in-process, that is the process of the program under test.
        ASSERT_EQ(::setenv("QUILLET_TEST_PID", std::to_string(::getpid()).c_str(), 1), 0);
    }
    // GoogleTest calls this before the fixture's members are destroyed, so the process has left
    // the scratch directory by the time dir goes away.
    void TearDown() override { ASSERT_EQ(::chdir(cwd), 0); }

    // Each file holds its own first name, so that the disk shows which file went where.
    void files(std::initializer_list<std::string> names)
    {
        for (const std::string &name : names)
            std::ofstream(name, std::ios::binary) << name;
    }
    // "name=content" for the files of the working directory, in byte order; "name/" for
    // directories.
    static std::string disk()
    {
        // readdir returns entries in no fixed order; the map sorts them, so that the expected
        // strings can be written out. After a and b swap names the result is "a=b b=a": the file
        // now called a was first called b.
        std::map<std::string, std::string> found;
        DIR *d = ::opendir(".");
        while (const dirent *e = ::readdir(d)) {
            const std::string name = e->d_name;
            struct stat st {};
            // lstat looks at the entry itself and does not follow a symbolic link. An entry it
            // cannot read is left out of the result.
            if (name == "." || name == ".." || ::lstat(name.c_str(), &st) != 0)
                continue;
            // A directory shows as its name and "/", without its contents: renaming sub/x to sub/y
            // leaves "sub/" in the result.
            found[name] = S_ISDIR(st.st_mode) ? "/" : "=" + fileText(name);
        }
        ::closedir(d);
        std::string out;
        for (const auto &[name, content] : found)
            out += (out.empty() ? "" : " ") + name + content;
        return out;
    }
    // An editor that runs these shell lines on the file ("$1").
    void editor(const std::string &lines)
    {
        // The script goes to home, because in the working directory it would turn up in disk() and
        // among the files to rename. With "set -e" a failing line ends the script with a nonzero
        // status instead of going on with a half-edited file.
        const std::string script = home.write("editor.sh", "#!/bin/sh\nset -e\n" + lines + "\n");
        ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
        ASSERT_EQ(::setenv("EDITOR", script.c_str(), 1), 0);
    }

    // Where the files to rename live, and what disk() lists. Anything else a test needs belongs in
    // home, or it would become an entry of the run.
    TempDir dir;
    TempDir home;
    char cwd[4096];
};

// EXPECT is used because ASSERT does not compile in a function that returns a value. Output that
// is not JSON, or whose top level is no object, gives an empty object, so the caller's own checks
// then fail too.
QJsonObject parsed(const std::string &out)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << out;
    return doc.object();
}

// A JSON path back to its bytes: a string as UTF-8, an array as its bytes.
std::string bytesOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString().toStdString();
    // A null or missing value has no array elements and so comes back as an empty string; a test
    // that must tell these apart has to look at the value itself.
    std::string bytes;
    for (const QJsonValue &b : value.toArray()) {
        // The range is checked before the conversion to char, which would hide a wrong number: 489
        // would come out as the byte 0xE9, since 489 - 256 = 233.
        EXPECT_TRUE(b.isDouble() && b.toInt() >= 0 && b.toInt() <= 255);
        bytes += char(b.toInt());
    }
    return bytes;
}

// --- presets ------------------------------------------------------------------------------

TEST_F(WorkflowTest, PresetsSaveListApplyReplace)
{
    files({"a", "b"});
    EXPECT_EQ(cli({"--save-preset", "Number them", "n(1)<_>*"}).status, 0);
    EXPECT_EQ(cli({"--save-preset", "Upper", "au"}).status, 0);
    Result r = cli({"--list-presets"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Number them\tn(1)<_>*\nUpper\tau\n");

    // With no file arguments the preset applies to the entries of the working directory, and
    // without -x it prints the table and renames nothing. Both files therefore still have their
    // first names for the next step, where the argument "a" keeps b out of the run.
    r = cli({"--preset", "Number them"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ok         a → 1_a\nok         b → 2_b\n");
    EXPECT_EQ(cli({"-x", "--preset=Upper", "a"}).status, 0);
    EXPECT_EQ(disk(), "A=a b=b");

    // The same name replaces the string; a wrong string is refused and changes nothing.
    EXPECT_EQ(cli({"--save-preset", "Upper", "al"}).status, 0);
    // The stored string is "al" by now, no longer the first "au", so the list below shows that the
    // refused save left the latest string in place and did not drop the preset.
    r = cli({"--save-preset", "Upper", "c\"x"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("not correct control string"), std::string::npos) << r.err;
    EXPECT_EQ(cli({"--list-presets"}).out, "Number them\tn(1)<_>*\nUpper\tal\n");
}

TEST_F(WorkflowTest, PresetErrors)
{
    files({"a"});
    // Each row must end with status 2 and nothing on stdout. A name with a newline could not be
    // listed, since the list gives one line to a preset; the last row asks for two sources of new
    // names at once.
    const std::vector<std::vector<std::string>> usage{
        {"--preset", "nothing saved under this"},
        {"--save-preset", "", "au"},
        {"--save-preset", "two\nlines", "au"},
        {"--save-preset", "only a name"},
        {"--list-presets", "a"},
        {"--preset", "x", "--from-map", "-"},
    };
    for (const auto &args : usage) {
        const Result r = cli(args);
        EXPECT_EQ(r.status, 2) << args[0] << ' ' << (args.size() > 1 ? args[1] : "") << r.err;
        EXPECT_EQ(r.out, "");
    }
    // Lists the presets after the refused saves above: none of them may have stored anything.
    EXPECT_EQ(cli({"--list-presets"}).out, "");
    EXPECT_EQ(disk(), "a=a");
}

TEST_F(WorkflowTest, DamagedPresetsFileOneLineNothingLost)
{
    const std::string folder = home.path("config") + "/Kestor";
    std::filesystem::create_directories(folder);
    // The section header has no closing bracket, which makes the file unreadable as settings
    // although a preset can still be made out in it.
    const std::string damaged = "[presets\n1\\name=old\n1\\control=au\nsize=1\n";
    std::ofstream(folder + "/Presets.conf", std::ios::binary) << damaged;
    Result r = cli({"--list-presets"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    // Counting newlines checks that the warning is exactly one line; the list itself still
    // succeeds with status 0.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;

    // Saving has to start a new file, and the old bytes must survive next to it under the added
    // suffix ".damaged". The preset "old" does not come back into the list.
    r = cli({"--save-preset", "new", "al"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fileText(folder + "/Presets.conf.damaged"), damaged);
    EXPECT_EQ(cli({"--list-presets"}).out, "new\tal\n");
}

// A presets file edited by hand: what the list prints goes through the display rule, so that no
// control character or direction mark of the file reaches the terminal as it is.
TEST_F(WorkflowTest, ListedPresetsShowAsTheDisplayRuleShowsThem)
{
    const std::string folder = home.path("config") + "/Kestor";
    std::filesystem::create_directories(folder);
    // The literal is split after \xAE because a hex escape takes in all hex digits that follow,
    // and "b" is one. E2 80 AE is U+202E, the right-to-left override. The \x1b in the file is its
    // own escape: it is read as the escape character and listed as \x1B, the capital B showing
    // that it was decoded and written anew.
    std::ofstream(folder + "/Presets.conf", std::ios::binary)
        << "[presets]\n1\\name=a\xE2\x80\xAE"
           "b\n1\\control=\"*<\\x1b[2J>\"\nsize=1\n";
    const Result r = cli({"--list-presets"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "a\\xE2\\x80\\xAEb\t*<\\x1B[2J>\n");
}

// A control string writes backslashes of its own (a replacement's \\U\\1): listed as it is, it reads back as the
// same string. One that also holds what the terminal must not see goes through the display
// rule whole, its backslashes doubled, so that it still reads back to one text.
TEST_F(WorkflowTest, ListedPresetsKeepTheirBackslashes)
{
    // The raw string needs the delimiter x because its text contains )" after the group, which
    // would end a plain raw string. The expression takes the first character and writes it in
    // upper case, so ab becomes Ab below.
    const std::string quoting = R"x(r-"^(.)"-"\U\1")x";
    Result r = cli({"--save-preset", "Quote\\", quoting});
    ASSERT_EQ(r.status, 0) << r.err;
    r = cli({"--list-presets"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The name ends in a backslash and the string holds two; all three are printed once, not
    // doubled, as nothing here needs escaping.
    EXPECT_EQ(r.out, "Quote\\\t" + quoting + "\n");
    files({"ab"});
    r = cli({"-x", "--preset", "Quote\\"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(disk(), "Ab=ab");

    const std::string folder = home.path("config") + "/Kestor";
    // The folder exists already, since the save above created it. In the file the string is
    // *<\\\x1b>, which reads as one backslash and the escape character. The list doubles the
    // backslash and writes \x1B after it; undoubled, the output \\x1B would read back as a
    // backslash and the plain text x1B.
    std::ofstream(folder + "/Presets.conf", std::ios::binary)
        << "[presets]\n1\\name=q\n1\\control=\"*<\\\\\\x1b>\"\nsize=1\n";
    r = cli({"--list-presets"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "q\t*<\\\\\\x1B>\n");
}

TEST_F(WorkflowTest, UnwritablePresetsFileSaysSoAndFails)
{
    // A regular file in place of the folder makes the write fail whoever runs the test; a
    // directory without write permission would not stop root.
    std::filesystem::create_directories(home.path("config"));
    std::ofstream(home.path("config") + "/Kestor") << "a file where the folder belongs";
    const Result r = cli({"--save-preset", "new", "al"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

// --- name maps ----------------------------------------------------------------------------

struct MapCase {
    // Also becomes the last part of the test's name, so it has to be unique in the table and made
    // of letters and digits.
    const char *name;
    std::vector<std::string> args;
    // Bytes given to cli() as standard input. A std::string, because the -0 cases contain NUL
    // bytes that a char pointer would cut off.
    std::string map;
    int status;
    const char *diskAfter;
    // Text that must occur somewhere in stderr; rows that expect no particular message leave it at
    // the default.
    const char *errHas = "";
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MapCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const MapCase &c, std::ostream *os)
{
    *os << c.name;
}

// WorkflowTest already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class MapTest : public WorkflowTest, public ::testing::WithParamInterface<MapCase> {};

TEST_P(MapTest, ExitStatusAndDisk)
{
    const MapCase &c = GetParam();
    // The last name contains a tab and a newline, the very characters that separate fields and
    // lines in a map, so it can be named only through escapes or with -0.
    files({"a", "b", "c", "tab\tnew\nline"});
    ASSERT_EQ(::mkdir("sub", 0755), 0);
    std::ofstream("sub/x") << "sub/x";
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--from-map", "-"});
    const Result r = cli(args, c.map);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(disk(), c.diskAfter) << r.out << r.err;
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
}

// The disk as the body of MapTest sets it up. Refused rows with -x expect exactly this, which
// shows that the valid pairs of a refused map are not carried out either.
const char *untouched = "a=a b=b c=c sub/ tab\tnew\nline=tab\tnew\nline";

// In Cycle a goes to b, b to c and c to a, which leaves "a=c b=a c=b"; no order of plain renames
// gets there without a temporary name. The NUL rows need the s suffix, which keeps the bytes after
// the first \0; NulOddCount has three fields, so b lacks a partner. Status 2 stands for a map that
// cannot be used, status 1 for a readable one whose renames are refused. TwoPairsForOneEntry
// spells one file as a and ./a, so comparing the text of the paths would not catch it.
INSTANTIATE_TEST_SUITE_P(
    Cli, MapTest,
    ::testing::Values(
        MapCase{"DryRun", {}, "a\tz\n", 0, untouched},
        MapCase{
            "Swap", {"-x"}, "a\tb\nb\ta\n", 0, "a=b b=a c=c sub/ tab\tnew\nline=tab\tnew\nline"},
        MapCase{"Cycle",
                {"-x"},
                "a\tb\nb\tc\nc\ta\n",
                0,
                "a=c b=a c=b sub/ tab\tnew\nline=tab\tnew\nline"},
        MapCase{"EscapesAsTheTableShowsThem",
                {"-x"},
                "tab\\x09new\\x0Aline\tback\\\\slash\n",
                0,
                "a=a b=b back\\slash=tab\tnew\nline c=c sub/"},
        MapCase{"NulPairsAsTheyAre",
                {"-x", "-0"},
                "tab\tnew\nline\0t\0a\0z\0"s,
                0,
                "b=b c=c sub/ t=tab\tnew\nline z=a"},
        MapCase{"PathsInOneDirectory",
                {"-x"},
                "sub/x\tsub/y\n./a\t./z\n",
                0,
                "b=b c=c sub/ tab\tnew\nline=tab\tnew\nline z=a"},
        MapCase{"ADirectoryItself",
                {"-x"},
                "sub\tdir\n",
                0,
                "a=a b=b c=c dir/ tab\tnew\nline=tab\tnew\nline"},
        MapCase{"MissingEntryRenamesNothing",
                {"-x"},
                "a\tz\nnone\ty\n",
                2,
                untouched,
                "none: No such file or directory"},
        MapCase{"TwoPairsForOneEntry",
                {"-x"},
                "a\tz\nb\ty\n./a\tw\n",
                2,
                untouched,
                "two pairs for one entry: a and ./a"},
        MapCase{
            "TwoEntriesToOneName", {"-x"}, "a\tz\nb\tz\n", 1, untouched, "also the new name of a"},
        MapCase{"OntoAnEntryOutsideTheMap", {"-x"}, "a\tc\n", 1, untouched, "c exists"},
        MapCase{"MovingIsNoRename", {"-x"}, "a\tsub/a\n", 1, untouched, "contains \"/\""},
        MapCase{"LineWithoutTab", {"-x"}, "a\tz\nb y\n", 2, untouched, "line 2:"},
        MapCase{"CarriageReturn", {"-x"}, "a\tz\r\n", 2, untouched, "line 1:"},
        MapCase{"NotUtf8", {"-x"}, "a\tz\xE9\n", 2, untouched, "line 1:"},
        MapCase{"NulOddCount", {"-x", "-0"}, "a\0z\0b\0"s, 2, untouched, "no new one"},
        MapCase{"Empty", {"-x"}, "\n\n", 2, untouched, "no pairs"},
        MapCase{"DotIsNoEntry", {"-x"}, "sub/..\tz\n", 2, untouched, "names no entry"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WorkflowTest, MapFromAFileWithAbsolutePaths)
{
    files({"a"});
    // The old name is absolute and the new one bare: the file keeps its directory and changes just
    // its last part. The map lies in home, so it is no entry of the working directory.
    const std::string map = home.write("map.tsv", dir.path("a") + "\tb\n");
    const Result r = cli({"-x", "--from-map", map});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(disk(), "b=a");
    EXPECT_EQ(cli({"--from-map", home.path("none.tsv")}).status, 2);
    EXPECT_EQ(cli({"--from-map", map, "a"}).status, 2); // the map names the entries
}

// --- edited names -------------------------------------------------------------------------

struct EditCase {
    const char *name;
    // The whole command line, --edit included; unlike in MapTest, the body adds nothing to it.
    std::vector<std::string> args;
    std::string editorLines; // shell lines run on "$1"
    int status;
    const char *diskAfter;
    const char *errHas = "";
};

void PrintTo(const EditCase &c, std::ostream *os)
{
    *os << c.name;
}

class EditTest : public WorkflowTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditTest, ExitStatusAndDisk)
{
    const EditCase &c = GetParam();
    // The newline in the last name must be escaped in the edited file, where a line stands for one
    // entry.
    files({"a", "b", "c", "two\nlines"});
    editor(c.editorLines);
    std::vector<std::string> args = c.args;
    const Result r = cli(args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(disk(), c.diskAfter) << r.out << r.err;
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
}

const char *unedited = "a=a b=b c=c two\nlines=two\nlines";
// The file holds a, b, c and two\x0Alines, in that order.
const char *rotate = "awk 'NR==1{first=$0;next}NR<4{print;next}{last=$0}"
                     "END{print first;print last}' \"$1\" > \"$1.new\"; mv \"$1.new\" \"$1\"";

// Line n of the edited file is the new name of entry n. rotate turns a, b, c into b, c, a and
// keeps the fourth line, so a goes to b, b to c and c to a. DeletedLine and AddedLine also make a
// valid change, which must not be carried out when the count is wrong. ControlCharacterAsItIs
// writes four lines, so the raw tab is the sole reason for refusal. In FromAControlString the file
// starts out with A and B, and the editor changes B to Bee.
INSTANTIATE_TEST_SUITE_P(
    Cli, EditTest,
    ::testing::Values(
        EditCase{"DryRun", {"--edit"}, "sed -i s/^a$/z/ \"$1\"", 0, unedited},
        EditCase{"Untouched", {"--edit", "-x"}, "true", 0, unedited},
        EditCase{"Swap",
                 {"--edit", "-x"},
                 "sed -i -e s/^a$/X/ -e s/^b$/a/ -e s/^X$/b/ \"$1\"",
                 0,
                 "a=b b=a c=c two\nlines=two\nlines"},
        EditCase{"Cycle", {"--edit", "-x"}, rotate, 0, "a=c b=a c=b two\nlines=two\nlines"},
        EditCase{"NameWithANewline",
                 {"--edit", "-x"},
                 "sed -i 's/^two\\\\x0Alines$/one/' \"$1\"",
                 0,
                 "a=a b=b c=c one=two\nlines"},
        EditCase{"ANewlineTyped",
                 {"--edit", "-x"},
                 "sed -i 's/^a$/new\\\\x0Aline/' \"$1\"",
                 0,
                 "b=b c=c new\nline=a two\nlines=two\nlines"},
        EditCase{"DeletedLine",
                 {"--edit", "-x"},
                 "sed -i -e 1d -e s/^b$/z/ \"$1\"",
                 2,
                 unedited,
                 "3 lines for 4 entries"},
        EditCase{"AddedLine",
                 {"--edit", "-x"},
                 "echo extra >> \"$1\"; sed -i s/^b$/z/ \"$1\"",
                 2,
                 unedited,
                 "5 lines for 4 entries"},
        EditCase{"ControlCharacterAsItIs",
                 {"--edit", "-x"},
                 "printf 'z\\tq\\nb\\nc\\nd\\n' > \"$1\"",
                 2,
                 unedited,
                 "line 1 "},
        EditCase{"EditorFails",
                 {"--edit", "-x"},
                 "sed -i s/^a$/z/ \"$1\"; exit 3",
                 1,
                 unedited,
                 "exited with status 3"},
        // Ctrl-C in the editor reaches this program too: the editor's to handle.
        EditCase{"InterruptWhileEditing",
                 {"--edit", "-x"},
                 "kill -INT \"$QUILLET_TEST_PID\"; sed -i s/^a$/z/ \"$1\"",
                 0,
                 "b=b c=c two\nlines=two\nlines z=a"},
        EditCase{"OneNameTwice",
                 {"--edit", "-x"},
                 "sed -i s/^b$/a/ \"$1\"",
                 1,
                 unedited,
                 "a keeps that name"},
        EditCase{"FromAControlString",
                 {"--edit=au", "-x", "a", "b"},
                 "sed -i s/^B$/Bee/ \"$1\"",
                 0,
                 "A=a Bee=b c=c two\nlines=two\nlines"},
        EditCase{"WrongControlString",
                 {"--edit=c\"x", "-x"},
                 "true",
                 2,
                 unedited,
                 "not correct control string"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WorkflowTest, EditorChoice)
{
    // An earlier test in the same process may have left its script in EDITOR, and SetUp clears
    // only VISUAL.
    ASSERT_EQ(::unsetenv("EDITOR"), 0);
    EXPECT_EQ(editorCommand(), "vi");
    ASSERT_EQ(::setenv("EDITOR", "nano", 1), 0);
    EXPECT_EQ(editorCommand(), "nano");
    // The value comes back whole, its argument included, and wins although EDITOR is still set.
    ASSERT_EQ(::setenv("VISUAL", "code --wait", 1), 0);
    EXPECT_EQ(editorCommand(), "code --wait");
}

TEST(EditText, EveryNameReadsBackFromItsOneLine)
{
    // Names that could break the one-line form or come back changed: separators, bytes that are
    // not UTF-8, and U+009B, a control character encoded as two bytes. The last is a backslash
    // followed by x41, which must not come back as "A".
    const std::vector<std::string> names{"plain",
                                         "new\nline",
                                         "tab\there",
                                         "back\\slash",
                                         "\xE9t\xE9",
                                         "\xC2\x9B"
                                         "c1",
                                         "\\x41"};
    const std::string text = editText(names);
    // As many newlines as names means that none of the names spills over and the last line is
    // ended too. The cast avoids comparing the signed result of std::count with an unsigned size.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), long(names.size()));
    const EditedNames read = readEditedText(text, names.size());
    EXPECT_EQ(read.problem, EditedNames::Problem::None);
    EXPECT_EQ(read.names, names);
    // The same text read for eight names instead of seven is refused for its line count.
    EXPECT_EQ(readEditedText(text, names.size() + 1).problem, EditedNames::Problem::LineCount);
}

// --- JSON ---------------------------------------------------------------------------------

TEST_F(WorkflowTest, JsonPlanKeepsTheBytesOfEveryName)
{
    // A lone \xE9 is not valid UTF-8, so that path has to travel as an array of bytes. With "au" b
    // and the \xE9 name are free to change, X already is what it should be, and x wants the name
    // that X keeps: two ok, one unchanged, one conflict.
    files({"caf\xE9", "b", "x", "X"});
    const Result r = cli({"--json", "au"});
    EXPECT_EQ(r.status, 1) << r.err; // the exit status of the table: b's new name is taken
    const QJsonObject doc = parsed(r.out);
    const QJsonArray rows = doc["rows"].toArray();
    ASSERT_EQ(rows.size(), 4);
    // Rows are looked up by the bytes of their old name, so the test does not depend on their
    // order.
    std::map<std::string, QJsonObject> byOld;
    for (const QJsonValue &row : rows)
        byOld[bytesOf(row.toObject()["old"])] = row.toObject();
    // Checked with ASSERT before the lookups, because operator[] of the map would quietly add an
    // empty object for a missing name.
    ASSERT_EQ(byOld.count("caf\xE9"), 1u) << r.out;
    EXPECT_TRUE(byOld["caf\xE9"]["old"].isArray());
    EXPECT_EQ(bytesOf(byOld["caf\xE9"]["new"]), "CAF\xE9");
    EXPECT_EQ(byOld["caf\xE9"]["status"].toString(), "ok");
    EXPECT_TRUE(byOld["caf\xE9"]["reason"].isNull());

    EXPECT_EQ(byOld["X"]["status"].toString(), "unchanged");
    EXPECT_EQ(bytesOf(byOld["X"]["new"]), "X");
    const QJsonObject x = byOld["x"];
    EXPECT_EQ(x["status"].toString(), "conflict");
    EXPECT_EQ(x["reason"].toString(), "kept-name");
    EXPECT_EQ(bytesOf(x["conflictsWith"]), "X");
    EXPECT_FALSE(x["message"].toString().isEmpty());
    EXPECT_EQ(doc["counts"].toObject()["conflict"].toInt(), 1);
    EXPECT_EQ(doc["counts"].toObject()["ok"].toInt(), 2);
}

TEST_F(WorkflowTest, JsonHistoryAndUndo)
{
    files({"caf\xE9", "b"});
    // The run needs -x: history and undo below work on a rename that was really carried out.
    ASSERT_EQ(cli({"-x", "au"}).status, 0);
    Result r = cli({"--history", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    const QJsonArray runs = parsed(r.out)["runs"].toArray();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].toObject()["controlString"].toString(), "au");
    EXPECT_EQ(runs[0].toObject()["files"].toInt(), 2);
    EXPECT_EQ(runs[0].toObject()["state"].toString(), "done");

    r = cli({"--undo", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    const QJsonObject undo = parsed(r.out);
    // For an undo, "old" is the present name and "new" the one to return to, so B maps to b. A map
    // makes the comparison independent of the order of the moves.
    std::map<std::string, std::string> moves;
    for (const QJsonValue &m : undo["moves"].toArray())
        moves[bytesOf(m.toObject()["old"])] = bytesOf(m.toObject()["new"]);
    // The journal holds the directory as an absolute path, whatever the working directory.
    EXPECT_EQ(moves,
              (std::map<std::string, std::string>{{dir.path("B"), dir.path("b")},
                                                  {dir.path("CAF\xE9"), dir.path("caf\xE9")}}));
    EXPECT_EQ(disk(), "B=b CAF\xE9=caf\xE9"); // a dry run

    // Nothing to undo stays exit 1, and -x does not go with --json.
    EXPECT_EQ(cli({"--undo", "-x"}).status, 0);
    // The undo with -x just before took back the one run in the journal. The earlier --undo --json
    // was dry and had left it there to be undone.
    EXPECT_EQ(cli({"--undo", "--json"}).status, 1);
    EXPECT_EQ(cli({"--json", "-x", "au"}).status, 2);
}

// A run that still holds its lock: the dry undo lists what was done so far and says the run is
// going on, with exit 1; the undo itself refuses.
TEST_F(WorkflowTest, UndoOfARunStillGoing)
{
    files({"a"});
    ASSERT_EQ(cli({"-x", "au"}).status, 0);
    // Opens the journal that cli() has just written: both find it through XDG_STATE_HOME, which
    // SetUp set.
    Journal journal;
    std::string error;
    ASSERT_TRUE(journal.open(Journal::defaultPath(), error)) << error;
    // The part of the path before its last slash, the journal's own folder, is where the lock for
    // the run is taken.
    const std::string folder = Journal::defaultPath().substr(0, Journal::defaultPath().rfind('/'));
    // The lock must stay in scope until the loop is done, as it is what makes the finished run
    // look as if it were going on. This process takes it, so the message names its pid.
    const auto lock = RunLock::take(folder, journal.latestUndoable(), error);
    ASSERT_TRUE(lock) << error;
    const std::string running = "quillet-cli: a rename of these files is still running (pid " +
                                std::to_string(::getpid()) + ")\n";
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--undo"}, {"--undo", "--json"}, {"--undo", "-x"}}) {
        const Result r = cli(args);
        EXPECT_EQ(r.status, 1) << args.back();
        EXPECT_NE(r.err.find(running), std::string::npos) << r.err;
    }
    // The file keeps its new name: the undo with -x was refused as well.
    EXPECT_EQ(disk(), "A=a");
}

TEST(JsonBytes, StringOnlyForValidUtf8)
{
    EXPECT_EQ(jsonBytes("plain").toString(), "plain");
    EXPECT_EQ(jsonBytes("caf\xC3\xA9").toString(), QString::fromUtf8("caf\xC3\xA9"));
    EXPECT_EQ(jsonBytes("new\nline").toString(), "new\nline");
    // Four ways to be invalid: a lone Latin-1 byte, an overlong form of "/", an encoded surrogate
    // (U+D800) and a three-byte sequence cut after two bytes. A decoder that put replacement
    // characters in their place would lose the name, so each must be an array that gives back the
    // same bytes.
    for (const std::string bad : {"caf\xE9", "\xC0\xAF", "\xED\xA0\x80", "cut\xE2\x82"}) {
        const QJsonValue v = jsonBytes(bad);
        ASSERT_TRUE(v.isArray()) << bad;
        EXPECT_EQ(bytesOf(v), bad);
    }
}

} // namespace
