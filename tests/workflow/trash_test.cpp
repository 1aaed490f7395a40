/*
 * Checks that an overwrite moves the replaced entry into the trash and that an undo brings it
 * back. Many tests go through renameIn, which runs a RenameRun with one fixed answer, and then
 * compare names, contents and identities in the work directory and under the trash's files/ and
 * info/; others call the trash functions directly. The fixture points the environment at temporary
 * directories first. The saferename hooks and SyscallFaults imitate calls that refuse; the hooks
 * are global and are cleared after each test. Where a second file system is needed, a child
 * process mounts a tmpfs.
 */
#include "workflow/core/trash.h"

#include "workflow/core/journal.h"
#include "workflow/core/renamerun.h"
#include "workflow/core/saferename.h"
#include "workflow/core/syscallfaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "tests/workflow/runbynames.h"
#include "tests/workflow/testfiles.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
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

// Hidden and special entries are included, so that nothing left behind goes unseen. A directory
// that does not exist gives an empty list as well, the same as an empty one.
std::vector<std::string> namesIn(const std::string &dir)
{
    QStringList names =
        QDir(QString::fromStdString(dir))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                       QDir::Name);
    std::vector<std::string> out;
    for (const QString &n : names)
        out.push_back(n.toStdString());
    return out;
}

// lstat looks at a link itself and not at its target. A missing entry gives an empty identity, so
// a comparison with a real one fails instead of stopping the test.
FileIdentity identityAt(const std::string &path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return {};
    return identityOf(st);
}

// realpath allocates the result, which is freed here; free takes the null of a failure too, and
// the result is then empty. The temporary directory may be reached through a link, while the trash
// records the resolved path.
std::string canonical(const std::string &path)
{
    char *p = ::realpath(path.c_str(), nullptr);
    std::string out = p ? p : "";
    std::free(p);
    return out;
}

// A run over dir that renames as `names` says and answers every question with `answer`.
RenameRun::End renameIn(const std::string &dir, const std::map<std::string, std::string> &names,
                        RenameAnswer answer, RenameFailure *failure = nullptr,
                        Journal *journal = nullptr)
{
    RenameRun r;
    testfiles::renameByNames(r, dir, names);
    // Copied into the callback, so each question gets the same answer.
    r.ask = [answer](const std::string &, const std::string &) { return answer; };
    r.journal = journal;
    const RenameRun::End end = r.run();
    if (failure)
        *failure = r.failure;
    return end;
}

RenameAnswer overwrite(bool forAll = false)
{
    RenameAnswer a;
    a.action = RenameAnswer::Action::Overwrite;
    a.forAll = forAll;
    return a;
}

// HOME, XDG_DATA_HOME (the home trash) and XDG_STATE_HOME (the journal) of the test's own.
class TrashTest : public ::testing::Test {
protected:
    // The variables are set before a test looks for the trash or the journal, so neither is the
    // user's own.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(work.isValid());
        ::setenv("HOME", home.path().toLocal8Bit().constData(), 1);
        ::setenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit().constData(), 1);
        ::setenv("XDG_STATE_HOME", (home.path() + "/state").toLocal8Bit().constData(), 1);
        dir = work.path().toStdString();
        trashRoot = home.path().toStdString() + "/data/Trash";
    }
    // gtest runs this after a failed assertion as well. The hooks are global, and beforeRename may
    // hold references to a test's locals, so none may outlive its test.
    void TearDown() override
    {
        saferename::hooks::renameat2 = nullptr;
        saferename::hooks::linkat = nullptr;
        saferename::hooks::beforeRename = nullptr;
    }
    std::string at(const std::string &name) const { return dir + '/' + name; }
    // The home trash for the work directory, made when missing.
    void findTrash(trash::Place &place)
    {
        struct stat st {};
        ASSERT_EQ(::stat(dir.c_str(), &st), 0);
        std::string error;
        ASSERT_TRUE(trash::find(dir, std::uint64_t(st.st_dev), place, error)) << error;
    }
    void openJournal(Journal &journal)
    {
        std::string error;
        ASSERT_TRUE(journal.open(Journal::defaultPath(), error)) << error;
    }
    // A file system like exFAT: no flags to renameat2 and no hard links.
    void refuseFlagsAndLinks()
    {
        // Calls with any flag fail with EINVAL, as they do where a file system knows none of them;
        // a plain rename goes through to the real call.
        saferename::hooks::renameat2 = [](int fromDir, const char *from, int toDir, const char *to,
                                          unsigned flags) {
            if (flags != 0) {
                errno = EINVAL;
                return -1;
            }
            return ::renameat2(fromDir, from, toDir, to, 0);
        };
        // EPERM is what linkat reports where a file system has no hard links.
        saferename::hooks::linkat = [](int, const char *, int, const char *) {
            errno = EPERM;
            return -1;
        };
    }
    void refuseExchange()
    {
        saferename::hooks::renameat2 = [](int fromDir, const char *from, int toDir, const char *to,
                                          unsigned flags) {
            if (flags & RENAME_EXCHANGE) {
                errno = EINVAL;
                return -1;
            }
            return ::renameat2(fromDir, from, toDir, to, flags);
        };
    }

    QTemporaryDir home;
    QTemporaryDir work;
    std::string dir;
    std::string trashRoot;
};

TEST(TrashInfo, PathIsPercentEncodedBytesAndDateIsLocal)
{
    struct Case {
        std::string path, encoded;
    } cases[] = {
        {"/home/u/plain-name_1.txt~", "/home/u/plain-name_1.txt~"},
        {"/a b/100%", "/a%20b/100%25"},
        {"/caf\xC3\xA9", "/caf%C3%A9"}, // UTF-8 stays two bytes
        {"/latin\xE9", "/latin%E9"},    // a byte that is no UTF-8 is one byte too
        {"/line\nbreak=#?", "/line%0Abreak%3D%23%3F"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(trash::encodePath(c.path), c.encoded) << c.path;

    const char *oldTz = std::getenv("TZ");
    // Copied into a string at once, since setenv may invalidate what getenv returned.
    const std::string saved = oldTz ? oldTz : "";
    ::setenv("TZ", "XST-2", 1); // two hours east of UTC
    ::tzset();
    // 86400 + 3661 seconds are one day, one hour, one minute and one second, so 01:01:01 UTC on 2
    // January. POSIX zone strings count westward, which makes XST-2 two hours ahead: 03:01:01.
    EXPECT_EQ(trash::infoText("/x/a b", 86400 + 3661),
              "[Trash Info]\nPath=/x/a%20b\nDeletionDate=1970-01-02T03:01:01\n");
    if (oldTz)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// Overwrite one entry, with and without the exchange, a file and a directory with content.
struct OverwriteCase {
    const char *label;
    bool exchange;
    bool directory;
    // Wins over exchange in the test: where all flags are refused, the exchange is refused with
    // them.
    bool noFlags = false; // neither renameat2's flags nor hard links
};

class OverwriteOne : public TrashTest, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(OverwriteOne, OldEntryInHomeTrashAndUndoRestoresBoth)
{
    const OverwriteCase c = GetParam();
    if (c.noFlags)
        refuseFlagsAndLinks();
    else if (!c.exchange)
        refuseExchange();
    // The content of "b" is what the overwrite replaces; "a" takes its name.
    if (c.directory) {
        ASSERT_EQ(::mkdir(at("a").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(at("b").c_str(), 0755), 0);
        writeFile(at("a/inside"), "new");
        writeFile(at("b/inside"), "old");
    } else {
        writeFile(at("a"), "new");
        writeFile(at("b"), "old");
    }
    // Taken before the run: content alone could also come from a copy, while equal identities show
    // that the entry itself was moved.
    const FileIdentity oldId = identityAt(at("b"));
    const FileIdentity newId = identityAt(at("a"));

    Journal journal;
    openJournal(journal);
    RenameFailure failure;
    ASSERT_EQ(renameIn(dir, {{"a", "b"}}, overwrite(), &failure, &journal),
              RenameRun::End::Completed)
        << failure.trashError;

    const std::string inner = c.directory ? "/inside" : "";
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"b"});
    EXPECT_EQ(readFile(at("b") + inner), "new");
    EXPECT_EQ(identityAt(at("b")), newId);
    EXPECT_EQ(namesIn(trashRoot + "/files"), std::vector<std::string>{"b"});
    EXPECT_EQ(readFile(trashRoot + "/files/b" + inner), "old");
    EXPECT_EQ(identityAt(trashRoot + "/files/b"), oldId);
    const std::string info = readFile(trashRoot + "/info/b.trashinfo");
    // The date is the moment of the run, so only its form can be checked. regex_match has to cover
    // the whole text, so a further line would fail.
    const std::regex valid("\\[Trash Info\\]\nPath=" + trash::encodePath(canonical(dir)) +
                           "/b\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
    EXPECT_TRUE(std::regex_match(info, valid)) << info;

    const JournalResult undone = journal.undo(journal.latestUndoable());
    ASSERT_TRUE(undone.ok) << undone.error;
    EXPECT_TRUE(undone.problems.empty());
    // Two moves: the new content from "b" back to "a", and the old one out of the trash to "b".
    EXPECT_EQ(undone.moved, 2u);
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(readFile(at("a") + inner), "new");
    EXPECT_EQ(readFile(at("b") + inner), "old");
    EXPECT_EQ(identityAt(at("b")), oldId);
    EXPECT_TRUE(namesIn(trashRoot + "/files").empty());
    EXPECT_TRUE(namesIn(trashRoot + "/info").empty());
}

// The values are label, exchange, directory and noFlags. The label ends up in the test's name and
// so has no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverwriteOne,
    ::testing::Values(OverwriteCase{"File", true, false},
                      OverwriteCase{"FileWithoutExchange", false, false},
                      OverwriteCase{"Directory", true, true},
                      OverwriteCase{"DirectoryWithoutExchange", false, true},
                      OverwriteCase{"FileWithoutFlagsOrLinks", false, false, true},
                      OverwriteCase{"DirectoryWithoutFlagsOrLinks", false, true, true}),
    [](const auto &info) { return std::string(info.param.label); });

// At every rename the replaced content is under its name or in the trash, and without the
// exchange the trash takes it before the name is given to the new file.
TEST_F(TrashTest, ReplacedContentIsSomewhereAtEveryMoment)
{
    for (const bool exchange : {true, false}) {
        SCOPED_TRACE(exchange ? "exchange" : "no exchange");
        // Both rounds start from nothing. removeRecursively deletes the directory itself too, so
        // the work directory is made again; the home trash has to be made by the run.
        QDir(work.path()).removeRecursively();
        QDir(home.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(work.path()));
        writeFile(at("a"), "new");
        writeFile(at("b"), "old");
        const FileIdentity oldId = identityAt(at("b"));
        if (!exchange)
            refuseExchange();
        std::vector<std::string> calls;
        // Called ahead of each rename. It holds calls and oldId by reference, both locals of this
        // round, so it is cleared before they go.
        saferename::hooks::beforeRename = [&](const std::string &from, const std::string &to) {
            calls.push_back(from + ">" + to);
            // The old content may be under "b" before the first step, under "a" after an exchange,
            // or in the trash; at least one has to be true each time.
            const bool present = identityAt(at("b")) == oldId || identityAt(at("a")) == oldId ||
                                 identityAt(trashRoot + "/files/b") == oldId;
            EXPECT_TRUE(present) << "before " << from << " > " << to;
        };
        ASSERT_EQ(renameIn(dir, {{"a", "b"}}, overwrite()), RenameRun::End::Completed);
        saferename::hooks::beforeRename = nullptr;
        EXPECT_EQ(identityAt(trashRoot + "/files/b"), oldId);
        EXPECT_EQ(readFile(at("b")), "new");
        // Exchange first; without it, the taken entry into the trash, then the rename.
        const std::vector<std::string> expected =
            exchange ? std::vector<std::string>{"a>b", "a>b"}
                     : std::vector<std::string>{"a>b", "b>b", "a>b"};
        // With the exchange, "a" and "b" swap and the old content, now called "a", goes into the
        // trash as "b", hence "a>b" twice. Without it the first "a>b" is the exchange that is
        // refused, "b>b" moves the old content into the trash, and the last "a>b" gives the free
        // name to the new file.
        EXPECT_EQ(calls, expected);
        saferename::hooks::renameat2 = nullptr;
    }
}

// The trash refuses: the overwrite fails with a reason and nothing moved or went away.
TEST_F(TrashTest, NoUsableTrashLeavesBothFiles)
{
    ASSERT_TRUE(QDir().mkpath(home.path() + "/data"));
    // A plain file has the trash's name, so no files/ or info/ can be made under it.
    writeFile(trashRoot, "a file where the trash should be");
    writeFile(at("a"), "new");
    writeFile(at("b"), "old");
    RenameFailure failure;
    EXPECT_EQ(renameIn(dir, {{"a", "b"}}, overwrite(), &failure), RenameRun::End::Failed);
    EXPECT_EQ(failure.step, StepProblem::NoTrash);
    EXPECT_NE(failure.trashError.find(trashRoot), std::string::npos) << failure.trashError;
    EXPECT_EQ(readFile(at("a")), "new");
    EXPECT_EQ(readFile(at("b")), "old");
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"a", "b"}));
}

// An earlier entry of the same name in the trash keeps its place; the new one gets another.
TEST_F(TrashTest, SecondEntryOfTheSameNameGetsItsOwnTrashName)
{
    writeFile(at("a"), "first");
    writeFile(at("b"), "old");
    ASSERT_EQ(renameIn(dir, {{"a", "b"}}, overwrite()), RenameRun::End::Completed);
    writeFile(at("c"), "second");
    ASSERT_EQ(renameIn(dir, {{"c", "b"}}, overwrite()), RenameRun::End::Completed);
    EXPECT_EQ(readFile(at("b")), "second");
    EXPECT_EQ(namesIn(trashRoot + "/files"), (std::vector<std::string>{"b", "b.2"}));
    EXPECT_EQ(readFile(trashRoot + "/files/b"), "old");
    // The second overwrite replaced what the first had put under "b", so "first" is what it sends
    // to the trash.
    EXPECT_EQ(readFile(trashRoot + "/files/b.2"), "first");
    EXPECT_EQ(namesIn(trashRoot + "/info"),
              (std::vector<std::string>{"b.2.trashinfo", "b.trashinfo"}));
}

// The trash's own steps, one at a time: a name in files/ without its .trashinfo is someone's
// and is passed over, a .trashinfo that cannot be written whole goes again, and an entry comes
// back only while the trash still holds that very entry.
TEST_F(TrashTest, ReserveAndRestoreTheirOwnEntriesOnly)
{
    trash::Place place;
    // A failed assertion in a helper ends only the helper; this macro ends the test as well.
    ASSERT_NO_FATAL_FAILURE(findTrash(place));
    std::string error;
    writeFile(trashRoot + "/files/b", "stray");

    trash::Entry entry;
    ASSERT_EQ(trash::reserve(place, "b", entry, error), trash::Reserved::Done) << error;
    EXPECT_EQ(entry.filesPath, trashRoot + "/files/b.2");
    EXPECT_EQ(namesIn(trashRoot + "/info"), std::vector<std::string>{"b.2.trashinfo"});
    // Gives the reservation back. Its info file has to go, as the loop below expects info/ to be
    // empty.
    trash::release(entry);

    // One failing call at a time among those that make the info file. The hit count shows that the
    // fault was really met, and the empty info/ that no partly written file stays.
    for (const Syscall call : {Syscall::Write, Syscall::Fsync, Syscall::Close, Syscall::Openat}) {
        SCOPED_TRACE(int(call));
        SyscallFaults faults({SyscallFault{call, EIO}});
        trash::Entry failed;
        EXPECT_EQ(trash::reserve(place, "b", failed, error), trash::Reserved::NoTrash);
        EXPECT_EQ(faults.hits(0), 1u);
        EXPECT_NE(error.find("Input/output error"), std::string::npos) << error;
        EXPECT_EQ(namesIn(trashRoot + "/info"), std::vector<std::string>{});
    }

    writeFile(at("b"), "old");
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(trash::reserve(place, "b", entry, error), trash::Reserved::Done) << error;
    // restore compares the entry in the trash with this identity, so it is noted before the move.
    entry.entry = identityAt(at("b"));
    ASSERT_TRUE(trash::moveIn(fd, "b", entry));
    // Another file in its place in the trash: it stays there, and the name stays free.
    ASSERT_EQ(::rename(entry.filesPath.c_str(), (trashRoot + "/files/moved").c_str()), 0);
    // The same path now holds a different file, so the path alone would mislead restore; the
    // identity does not match and nothing is moved.
    writeFile(entry.filesPath, "other");
    saferename::Outcome outcome;
    EXPECT_EQ(trash::restore(entry, fd, "b", outcome), trash::Restore::Changed);
    EXPECT_EQ(readFile(at("b")), "<missing>");
    EXPECT_EQ(readFile(entry.filesPath), "other");
    // Its own entry back: it comes back, and its .trashinfo goes.
    ASSERT_EQ(::rename((trashRoot + "/files/moved").c_str(), entry.filesPath.c_str()), 0);
    EXPECT_EQ(trash::restore(entry, fd, "b", outcome), trash::Restore::Done);
    EXPECT_EQ(readFile(at("b")), "old");
    EXPECT_EQ(namesIn(trashRoot + "/info"), std::vector<std::string>{});
    ::close(fd);
}

// Each name is recorded before its info file exists; a record that fails makes none, and a name
// taken between the record and the info file is passed over and the next one recorded.
TEST_F(TrashTest, ReserveRecordsEachNameBeforeItsInfoFile)
{
    trash::Place place;
    ASSERT_NO_FATAL_FAILURE(findTrash(place));
    std::string error;
    std::vector<std::string> recorded;
    bool answer = false;
    const auto record = [&](const trash::Entry &e) {
        EXPECT_EQ(readFile(e.infoPath), "<missing>") << "recorded after its info file";
        recorded.push_back(e.infoPath);
        return answer;
    };
    trash::Entry entry;
    entry.entry = FileIdentity{1, 2};
    EXPECT_EQ(trash::reserve(place, "b", entry, error, record), trash::Reserved::NotRecorded);
    EXPECT_EQ(namesIn(trashRoot + "/info"), std::vector<std::string>{});

    answer = true;
    recorded.clear();
    SyscallFault other{Syscall::Openat, 0, "b.trashinfo"};
    // Runs just ahead of the open of b.trashinfo and so after the record of that name, which is
    // the gap in which another program could take it.
    other.before = [&] { writeFile(trashRoot + "/info/b.trashinfo", "someone's"); };
    {
        SyscallFaults faults({other});
        ASSERT_EQ(trash::reserve(place, "b", entry, error, record), trash::Reserved::Done);
    }
    // Both names were recorded, though only the second was used. A record is therefore no proof
    // that the info file of that name is the run's own, and releaseUnused has to look at the
    // content.
    EXPECT_EQ(recorded, (std::vector<std::string>{trashRoot + "/info/b.trashinfo",
                                                  trashRoot + "/info/b.2.trashinfo"}));
    EXPECT_EQ(entry.infoPath, recorded.back());
    EXPECT_EQ(entry.entry, (FileIdentity{1, 2}));
    EXPECT_EQ(readFile(trashRoot + "/info/b.trashinfo"), "someone's");
}

// After a kill, a reservation's info file goes only when it is one written for that name and
// nothing took the entry's place in files/.
TEST_F(TrashTest, UnusedReservationRemovesOnlyItsOwnInfoFile)
{
    trash::Place place;
    ASSERT_NO_FATAL_FAILURE(findTrash(place));
    const std::string info = trashRoot + "/info/b.trashinfo";
    const std::string files = trashRoot + "/files/b";
    struct Case {
        const char *what;
        std::string info; // empty: none
        bool inFiles;
        // What releaseUnused has to return; kept tells whether an info file has to be there
        // afterwards.
        bool released;
        bool kept;
    };
    const std::string whole = trash::infoText("/x/b", 0);
    // The first 20 characters end after "Path=/x", a beginning of what would have been written for
    // "b", as a kill in mid-write could leave it; an empty file is the shortest such beginning.
    // "/x/bb" ends in another name, so that file belongs to someone else.
    const std::vector<Case> cases{
        {"written whole", whole, false, true, false},
        {"relative Path", trash::infoText("b", 0), false, true, false},
        {"cut short", whole.substr(0, 20), false, true, false},
        {"empty", "", false, true, false},
        {"never made", "<none>", false, true, false},
        {"another name's", trash::infoText("/x/bb", 0), false, false, true},
        {"not an info file", "hello", false, false, true},
        {"an entry in files/", whole, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(info.c_str());
        ::unlink(files.c_str());
        if (c.info != "<none>")
            writeFile(info, c.info);
        if (c.inFiles)
            writeFile(files, "someone's");
        // With something in files/ the info file describes that entry and stays, even when its
        // text would match.
        EXPECT_EQ(trash::releaseUnused(trash::Entry{files, info, {}}, "b"), c.released);
        EXPECT_EQ(readFile(info) != "<missing>", c.kept);
    }
}

// A name of 255 bytes leaves no room for ".trashinfo": the trash name is cut, never inside a
// character.
TEST_F(TrashTest, LongNameIsCutAtACharacterBoundary)
{
    std::string name;
    for (int i = 0; i < 127; ++i)
        name += "\xC3\xA4"; // "ä"
    name += 'x';
    // 127 characters of two bytes and one "x": the longest name Linux file systems commonly allow.
    ASSERT_EQ(name.size(), 255u);
    writeFile(at("a"), "new");
    writeFile(at(name), "old");
    ASSERT_EQ(renameIn(dir, {{"a", name}}, overwrite()), RenameRun::End::Completed);
    // ".trashinfo" is 10 bytes and leaves 245. Byte 245 is the first half of the 123rd "ä", so the
    // cut is after 122 of them, at 244.
    const std::string cut = name.substr(0, 244);
    EXPECT_EQ(namesIn(trashRoot + "/files"), std::vector<std::string>{cut});
    EXPECT_EQ(readFile(trashRoot + "/files/" + cut), "old");
    const std::string info = readFile(trashRoot + "/info/" + cut + ".trashinfo");
    EXPECT_NE(info.find(trash::encodePath(name) + "\n"), std::string::npos) << info;
}

TEST_F(TrashTest, OverwriteAllOverAHundredThenUndo)
{
    std::map<std::string, std::string> names;
    std::map<std::string, std::string> before;
    for (int i = 0; i < 100; ++i) {
        const std::string n = std::to_string(i);
        writeFile(at("src" + n), "new" + n);
        writeFile(at("dst" + n), "old" + n);
        names["src" + n] = "dst" + n;
        before["src" + n] = "new" + n;
        before["dst" + n] = "old" + n;
    }
    Journal journal;
    openJournal(journal);
    ASSERT_EQ(renameIn(dir, names, overwrite(1), nullptr, &journal), RenameRun::End::Completed);
    EXPECT_EQ(namesIn(dir).size(), 100u);
    for (int i = 0; i < 100; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(readFile(at("dst" + n)), "new" + n);
        EXPECT_EQ(readFile(trashRoot + "/files/dst" + n), "old" + n);
    }
    EXPECT_EQ(namesIn(trashRoot + "/info").size(), 100u);

    const JournalResult undone = journal.undo(journal.latestUndoable());
    ASSERT_TRUE(undone.ok) << undone.error;
    EXPECT_TRUE(undone.problems.empty());
    std::map<std::string, std::string> after;
    for (const std::string &name : namesIn(dir))
        after[name] = readFile(at(name));
    // Equal maps mean that no name is missing, added or holds another's content.
    EXPECT_EQ(after, before);
    EXPECT_TRUE(namesIn(trashRoot + "/files").empty());
    EXPECT_TRUE(namesIn(trashRoot + "/info").empty());
}

// Undo moves over nothing: a new entry under the replaced name keeps it, and the replaced
// one stays in the trash.
TEST_F(TrashTest, UndoLeavesTrashedEntryWhenItsNameIsTaken)
{
    writeFile(at("a"), "new");
    writeFile(at("b"), "old");
    Journal journal;
    openJournal(journal);
    ASSERT_EQ(renameIn(dir, {{"a", "b"}}, overwrite(), nullptr, &journal),
              RenameRun::End::Completed);
    // The new file leaves "b" and another one takes the name, so undo finds neither the file it
    // would move back nor a free place for the old one.
    ASSERT_EQ(::rename(at("b").c_str(), at("moved").c_str()), 0);
    writeFile(at("b"), "someone else's");
    const JournalResult undone = journal.undo(journal.latestUndoable());
    // ok stays true: what could not be moved is reported in problems and is no failure of the undo
    // as a whole.
    ASSERT_TRUE(undone.ok) << undone.error;
    bool nameTaken = false;
    // Other problems may be listed too, such as the file that left "b", so the loop looks for this
    // one alone.
    for (const JournalProblem &p : undone.problems)
        nameTaken |= p.reason == JournalProblem::Reason::NameTaken &&
                     p.path == trashRoot + "/files/b" && p.targetPath == at("b");
    EXPECT_TRUE(nameTaken);
    EXPECT_EQ(readFile(at("b")), "someone else's");
    EXPECT_EQ(readFile(trashRoot + "/files/b"), "old");
    EXPECT_EQ(namesIn(trashRoot + "/info"), std::vector<std::string>{"b.trashinfo"});
}

// On a file system of its own (a tmpfs, mounted in a private mount namespace of a child
// process) the trash is in its top directory. Exit code 77: no mount possible here.
struct TopdirCase {
    const char *label;
    const char *prepare;  // what the top directory holds before the run
    // The user id is added to it: for id 1000 ".Trash/" becomes ".Trash/1000" and ".Trash-"
    // becomes ".Trash-1000".
    const char *trashDir; // where the replaced entry must go; empty: the overwrite must fail
};

class OtherFileSystem : public TrashTest, public ::testing::WithParamInterface<TopdirCase> {};

TEST_P(OtherFileSystem, UsesTheTopDirectoryTrash)
{
    const TopdirCase c = GetParam();
    const std::string mountPoint = dir + "/mnt";
    ASSERT_EQ(::mkdir(mountPoint.c_str(), 0755), 0);
    // The body runs in a forked copy: it can read the locals here, but what it changes in them
    // stays in the child, and its failures come back only as the exit code.
    const int status = testfiles::inChildWithTmpfs(mountPoint, "size=8m,mode=0755", [&] {
        const std::string uid = std::to_string(::getuid());
        const std::string prepare = c.prepare;
        // mkdir's mode is cut by the umask, so chmod sets the sticky bit and the open permissions
        // exactly.
        if (prepare == "sticky") {
            ::mkdir((mountPoint + "/.Trash").c_str(), 01777);
            ::chmod((mountPoint + "/.Trash").c_str(), 01777);
        } else if (prepare == "plain") {
            ::mkdir((mountPoint + "/.Trash").c_str(), 0777);
        } else if (prepare == "file") {
            writeFile(mountPoint + "/.Trash-" + uid, "no directory");
        } else if (prepare == "symlink") {
            ::mkdir((mountPoint + "/elsewhere").c_str(), 0700);
            if (::symlink("elsewhere", (mountPoint + "/.Trash-" + uid).c_str()) != 0)
                ::_exit(1);
        }
        const std::string sub = mountPoint + "/sub dir";
        ::mkdir(sub.c_str(), 0755);
        writeFile(sub + "/a", "new");
        writeFile(sub + "/b", "old");
        Journal journal;
        openJournal(journal);
        RenameFailure failure;
        const RenameRun::End end = renameIn(sub, {{"a", "b"}}, overwrite(), &failure, &journal);
        const std::string trashDir = c.trashDir;
        if (trashDir.empty()) {
            EXPECT_EQ(end, RenameRun::End::Failed);
            EXPECT_EQ(failure.step, StepProblem::NoTrash);
            EXPECT_FALSE(failure.trashError.empty());
            EXPECT_EQ(readFile(sub + "/a"), "new");
            EXPECT_EQ(readFile(sub + "/b"), "old");
        } else {
            const std::string root = mountPoint + '/' + trashDir + uid;
            EXPECT_EQ(end, RenameRun::End::Completed) << failure.trashError;
            EXPECT_EQ(readFile(sub + "/b"), "new");
            EXPECT_EQ(readFile(root + "/files/b"), "old");
            // Relative to the top directory, as the trash of a removable disk keeps it.
            EXPECT_EQ(
                readFile(root + "/info/b.trashinfo").rfind("[Trash Info]\nPath=sub%20dir/b\n", 0),
                0u)
                << readFile(root + "/info/b.trashinfo");
            struct stat st {};
            EXPECT_EQ(::lstat(root.c_str(), &st), 0);
            // Only the user may enter the trash, even on a file system that others share.
            EXPECT_EQ(st.st_mode & 07777, 0700u);
            EXPECT_TRUE(namesIn(trashRoot + "/files").empty()); // not the home trash
            const JournalResult undone = journal.undo(journal.latestUndoable());
            EXPECT_TRUE(undone.ok) << undone.error;
            EXPECT_TRUE(undone.problems.empty());
            EXPECT_EQ(readFile(sub + "/a"), "new");
            EXPECT_EQ(readFile(sub + "/b"), "old");
            EXPECT_TRUE(namesIn(root + "/info").empty());
        }
    });
    testfiles::expectChildPassed(status);
}

// A shared .Trash counts only with its sticky bit; without it the run falls back to .Trash- with
// the user id. A file or a link in that last place leaves no trash at all, and the overwrite
// fails.
INSTANTIATE_TEST_SUITE_P(Cases, OtherFileSystem,
                         ::testing::Values(TopdirCase{"NoTrashYet", "", ".Trash-"},
                                           TopdirCase{"StickySharedTrash", "sticky", ".Trash/"},
                                           TopdirCase{"SharedTrashWithoutStickyBit", "plain",
                                                      ".Trash-"},
                                           TopdirCase{"TrashIsAFile", "file", ""},
                                           TopdirCase{"TrashIsASymlink", "symlink", ""}),
                         [](const auto &info) { return std::string(info.param.label); });

// A home trash that is a link to another file system takes the entries of that one; entries of
// the root file system find no trash there, and none is made at its top.
TEST_F(TrashTest, HomeTrashThatIsALinkToAnotherFileSystem)
{
    const std::string mountPoint = dir + "/mnt";
    ASSERT_EQ(::mkdir(mountPoint.c_str(), 0755), 0);
    const std::string rootTrash = "/.Trash-" + std::to_string(::getuid());
    struct stat st {};
    // Looked up before the run, so that the cleanup at the end cannot delete a trash that was
    // there already.
    const bool rootTrashBefore = ::lstat(rootTrash.c_str(), &st) == 0;
    const int status = testfiles::inChildWithTmpfs(mountPoint, "size=8m,mode=0755", [&] {
        ::mkdir((home.path().toStdString() + "/data").c_str(), 0700);
        ::mkdir((mountPoint + "/Trash").c_str(), 0700);
        // The home trash now points into the tmpfs, so it is on the file system of the directory
        // "sub" made below and no longer on that of the home directory.
        EXPECT_EQ(::symlink((mountPoint + "/Trash").c_str(), trashRoot.c_str()), 0);

        const std::string there = mountPoint + "/sub";
        ::mkdir(there.c_str(), 0755);
        writeFile(there + "/a", "new");
        writeFile(there + "/b", "old");
        RenameFailure failure;
        EXPECT_EQ(renameIn(there, {{"a", "b"}}, overwrite(), &failure), RenameRun::End::Completed)
            << failure.trashError;
        EXPECT_EQ(readFile(there + "/b"), "new");
        EXPECT_EQ(readFile(mountPoint + "/Trash/files/b"), "old");
        // The path is absolute here, as in a home trash, although the entry is on the mounted file
        // system; rfind with position 0 asks whether the text starts so.
        EXPECT_EQ(readFile(mountPoint + "/Trash/info/b.trashinfo")
                      .rfind("[Trash Info]\nPath=" + trash::encodePath(there) + "/b\n", 0),
                  0u);

        struct stat here {};
        struct stat top {};
        // This part only holds when the work directory is on the root file system, and its last
        // check needs a root with no trash from before.
        if (::stat(dir.c_str(), &here) == 0 && ::stat("/", &top) == 0 &&
            here.st_dev == top.st_dev && !rootTrashBefore) {
            writeFile(at("c"), "new");
            writeFile(at("d"), "old");
            EXPECT_EQ(renameIn(dir, {{"c", "d"}}, overwrite(), &failure), RenameRun::End::Failed);
            EXPECT_EQ(failure.step, StepProblem::NoTrash);
            // The reason names the link and where it leads, since the path alone would not show
            // the other file system.
            EXPECT_NE(failure.trashError.find(trashRoot + " (a link to " + mountPoint +
                                              "/Trash) is on another file system, and none is "
                                              "made at the top of the root file system"),
                      std::string::npos)
                << failure.trashError;
            EXPECT_EQ(readFile(at("c")), "new");
            EXPECT_EQ(readFile(at("d")), "old");
            EXPECT_NE(::lstat(rootTrash.c_str(), &st), 0) << "a trash was made at /";
        }
    });
    // The private namespace hides mounts, not writes to a shared file system, so a trash made at
    // the root by the child would be really there and is removed.
    if (!rootTrashBefore && ::lstat(rootTrash.c_str(), &st) == 0)
        std::filesystem::remove_all(rootTrash);
    testfiles::expectChildPassed(status);
}

} // namespace
