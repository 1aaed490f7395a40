#include "workflow/core/journal.h"

#include "tests/casefolding.h"

#include "workflow/core/movedirectory.h"
#include "workflow/core/renamerun.h"
#include "workflow/core/saferename.h"
#include "workflow/core/syscallfaults.h"
#include "workflow/core/workerpool.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A directory of files named after their contents, and the journal under a temporary home.
class JournalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(directory())));
        ::setenv("HOME", home.path().toLocal8Bit().constData(), 1);
        ::setenv("XDG_STATE_HOME", (home.path() + "/state").toLocal8Bit().constData(), 1);
    }
    void TearDown() override
    {
        saferename::hooks::beforeRename = nullptr;
        saferename::hooks::renameat2 = nullptr;
        saferename::hooks::statat = nullptr;
    }

    std::string directory() const { return home.path().toStdString() + "/files"; }
    std::string path(const std::string &name) const { return directory() + '/' + name; }
    void write(const std::string &name, const std::string &content) const
    {
        QFile f(QString::fromStdString(path(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content.data(), qint64(content.size()));
    }
    void files(std::initializer_list<const char *> names)
    {
        for (const char *name : names)
            write(name, name);
    }
    // name=content of every entry, hidden ones too, sorted.
    std::string disk() const
    {
        std::string out;
        for (const QString &name : QDir(QString::fromStdString(directory()))
                                       .entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
            QFile f(QString::fromStdString(directory()) + '/' + name);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            out += name.toStdString() + '=' + f.readAll().toStdString() + ' ';
        }
        return out;
    }

    // A run over every file of the directory, as the window reads it.
    RenameRun::End run(Journal *journal, const std::map<std::string, std::string> &newNames,
                       const std::string &controlString = "c")
    {
        RenameRun r;
        struct stat st {};
        EXPECT_EQ(::stat(directory().c_str(), &st), 0);
        r.directories.push_back(PlanDirectory{directory(), FileIdentity{}});
        for (const QString &name :
             QDir(QString::fromStdString(directory())).entryList(QDir::Files, QDir::Name)) {
            RenameRow row;
            row.name = name.toStdString();
            row.selected = true;
            r.rows.push_back(row);
        }
        r.newName = [&](const std::string &name, const std::string &, int) {
            const auto it = newNames.find(name);
            return RenameRun::NewName{it == newNames.end() ? name : it->second, false};
        };
        r.ask = [](const std::string &, const std::string &) {
            ADD_FAILURE() << "no question expected";
            return RenameAnswer{};
        };
        r.useExchange = useExchange;
        r.journal = journal;
        r.journalFailed = [this](const std::string &reason) {
            journalReasons.push_back(reason);
            return renameWithoutJournal;
        };
        if (journal)
            journal->setRunInfo(controlString);
        return r.run();
    }
    void open(Journal &journal)
    {
        std::string error;
        ASSERT_TRUE(journal.open(Journal::defaultPath(), error)) << error;
    }

    QTemporaryDir home;
    bool useExchange = true;
    bool renameWithoutJournal = false;
    std::vector<std::string> journalReasons;
};

std::string reasons(const std::vector<JournalProblem> &problems)
{
    std::string out;
    for (const JournalProblem &p : problems) {
        out += p.path.substr(p.path.rfind('/') + 1) + "->" +
               p.targetPath.substr(p.targetPath.rfind('/') + 1) + ':';
        switch (p.reason) {
        case JournalProblem::Reason::Changed:
            out += "changed ";
            break;
        case JournalProblem::Reason::NameTaken:
            out += "taken ";
            break;
        case JournalProblem::Reason::DirectoryChanged:
            out += "directory ";
            break;
        case JournalProblem::Reason::Failed:
            out += "failed(" + p.detail + ") ";
            break;
        case JournalProblem::Reason::Replaced:
            out += "replaced ";
            break;
        }
    }
    return out;
}

TEST_F(JournalTest, DefaultPathFollowsXdgStateHome)
{
    EXPECT_EQ(Journal::defaultPath(), home.path().toStdString() + "/state/quillet/journal.sqlite3");
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(Journal::defaultPath(),
              home.path().toStdString() + "/.local/state/quillet/journal.sqlite3");
}

// The journal tells the names of every run: it is never written where a link points, nor
// where another user can read it.
struct PlantedState {
    const char *what;
    const char *errorHas;
    void (*plant)(const std::string &state, const std::string &elsewhere);
};

void PrintTo(const PlantedState &c, std::ostream *os)
{
    *os << c.what;
}

class JournalPrivacy : public JournalTest, public ::testing::WithParamInterface<PlantedState> {};

TEST_P(JournalPrivacy, RefusesAndWritesNothingThere)
{
    files({"a"});
    const std::string state = home.path().toStdString() + "/state";
    const std::string elsewhere = home.path().toStdString() + "/elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0755), 0);
    GetParam().plant(state, elsewhere);
    Journal journal;
    std::string error;
    EXPECT_FALSE(journal.open(Journal::defaultPath(), error));
    EXPECT_NE(error.find(GetParam().errorHas), std::string::npos) << error;
    // Nothing renamed without a yes.
    EXPECT_EQ(run(&journal, {{"a", "b"}}), RenameRun::End::Aborted);
    EXPECT_EQ(disk(), "a=a ");
    EXPECT_TRUE(QDir(QString::fromStdString(elsewhere))
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Planted, JournalPrivacy,
    ::testing::Values(
        PlantedState{"StateHomeIsALink", "state: is a symbolic link",
                     [](const std::string &state, const std::string &elsewhere) {
                         ASSERT_EQ(::symlink(elsewhere.c_str(), state.c_str()), 0);
                     }},
        PlantedState{"ProgramFolderIsALink", "quillet: is a symbolic link",
                     [](const std::string &state, const std::string &elsewhere) {
                         ASSERT_EQ(::mkdir(state.c_str(), 0700), 0);
                         ASSERT_EQ(::symlink(elsewhere.c_str(), (state + "/quillet").c_str()), 0);
                     }},
        PlantedState{"JournalIsALink", "journal.sqlite3: is a symbolic link",
                     [](const std::string &state, const std::string &elsewhere) {
                         ASSERT_EQ(::mkdir(state.c_str(), 0700), 0);
                         ASSERT_EQ(::mkdir((state + "/quillet").c_str(), 0700), 0);
                         ASSERT_EQ(::symlink((elsewhere + "/j").c_str(),
                                             (state + "/quillet/journal.sqlite3").c_str()),
                                   0);
                     }},
        PlantedState{"LogIsALink", "journal.sqlite3-wal: is a symbolic link",
                     [](const std::string &state, const std::string &elsewhere) {
                         ASSERT_EQ(::mkdir(state.c_str(), 0700), 0);
                         ASSERT_EQ(::mkdir((state + "/quillet").c_str(), 0700), 0);
                         ASSERT_EQ(::symlink((elsewhere + "/w").c_str(),
                                             (state + "/quillet/journal.sqlite3-wal").c_str()),
                                   0);
                     }},
        PlantedState{"ProgramFolderOfAnotherUser", "quillet: belongs to another user",
                     [](const std::string &state, const std::string &) {
                         ASSERT_EQ(::mkdir(state.c_str(), 0700), 0);
                         ASSERT_EQ(::mkdir((state + "/quillet").c_str(), 0777), 0);
                         if (::chown((state + "/quillet").c_str(), ::getuid() + 1, ::getgid()) != 0)
                             GTEST_SKIP() << "cannot give a folder to another user here";
                     }}),
    [](const ::testing::TestParamInfo<PlantedState> &info) { return info.param.what; });

mode_t modeOf(const std::string &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Made private, and an older journal left open to others is made private again.
TEST_F(JournalTest, JournalFilesAreTheUsersOnly)
{
    const mode_t saved = ::umask(022);
    const std::string folder = home.path().toStdString() + "/state/quillet";
    // Open to the group only, or to others only.
    for (const mode_t before : {mode_t(0750), mode_t(0705)}) {
        SCOPED_TRACE(before);
        QDir(QString::fromStdString(folder)).removeRecursively();
        QDir(QString::fromStdString(directory())).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(directory())));
        files({"a"});
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
        ASSERT_EQ(::chmod(folder.c_str(), before), 0);
        const std::string file = folder + "/journal.sqlite3";
        {
            sqlite3 *db = nullptr; // an older journal, as SQLite makes it
            ASSERT_EQ(::sqlite3_open(file.c_str(), &db), SQLITE_OK);
            ASSERT_EQ(::sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE t(x)", nullptr,
                                     nullptr, nullptr),
                      SQLITE_OK);
            ::sqlite3_close(db);
        }
        ASSERT_EQ(modeOf(file), 0644u);
        {
            Journal journal;
            open(journal);
            EXPECT_EQ(run(&journal, {{"a", "b"}}), RenameRun::End::Completed);
            EXPECT_EQ(modeOf(folder), 0700u);
            for (const char *suffix : {"", "-wal", "-shm"})
                EXPECT_EQ(modeOf(file + suffix), 0600u) << suffix;
        }
    }
    ::umask(saved);
}

// Chains, swaps and cycles reversed through the same ordering, with the exchange and without.
TEST_F(JournalTest, UndoOfChainSwapAndCycle)
{
    for (bool exchange : {true, false}) {
        SCOPED_TRACE(exchange ? "exchange" : "no exchange");
        QDir(QString::fromStdString(directory())).removeRecursively();
        QDir().mkpath(QString::fromStdString(directory()));
        files({"a", "b", "c", "p", "q", "r", "x", "y"});
        const std::string before = disk();
        useExchange = exchange;
        Journal journal;
        open(journal);
        ASSERT_EQ(run(&journal, {{"a", "b"},
                                 {"b", "c"},
                                 {"c", "d"}, // chain
                                 {"x", "y"},
                                 {"y", "x"}, // swap
                                 {"p", "q"},
                                 {"q", "r"},
                                 {"r", "p"}}), // cycle
                  RenameRun::End::Completed);
        ASSERT_EQ(disk(), "b=a c=b d=c p=r q=p r=q x=y y=x ");

        const std::int64_t id = journal.latestUndoable();
        ASSERT_NE(id, 0);
        const JournalResult result = journal.undo(id);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(reasons(result.problems), "");
        EXPECT_EQ(result.moved, 8u);
        EXPECT_EQ(disk(), before);
        JournalRun r;
        ASSERT_TRUE(journal.run(id, r));
        EXPECT_TRUE(r.undone);
        EXPECT_FALSE(r.interrupted());
        EXPECT_EQ(journal.latestUndoable(), 0);
    }
}

// One renamed file renamed again by hand, a new file at one old name: both are reported and
// left alone, everything else goes back.
TEST_F(JournalTest, UndoAfterTheUserChangedTheDirectory)
{
    files({"a", "b", "c", "d"});
    Journal journal;
    open(journal);
    ASSERT_EQ(run(&journal, {{"a", "a2"}, {"b", "b2"}, {"c", "c2"}, {"d", "d2"}}),
              RenameRun::End::Completed);
    ASSERT_TRUE(saferename::renameNoReplace(path("b2"), path("b3")));
    write("c", "new");

    const JournalPlan plan = journal.undoPlan(journal.latestUndoable());
    EXPECT_EQ(plan.plan.moves.size(), 2u);
    EXPECT_EQ(reasons(plan.problems), "b2->b:changed c2->c:taken ");
    EXPECT_EQ(disk(), "a2=a b3=b c=new c2=c d2=d ") << "planning moved something";

    const std::int64_t id = journal.latestUndoable();
    const JournalResult result = journal.undo(id);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(reasons(result.problems), "b2->b:changed c2->c:taken ");
    EXPECT_EQ(disk(), "a=a b3=b c=new c2=c d=d ");
    // Not undone while files were left alone: a second undo tries them again.
    EXPECT_EQ(journal.latestUndoable(), id);
    ASSERT_TRUE(QFile::remove(QString::fromStdString(path("c"))));
    const JournalResult again = journal.undo(id);
    EXPECT_EQ(reasons(again.problems), "b2->b:changed ");
    EXPECT_EQ(again.moved, 1u);
    EXPECT_EQ(disk(), "a=a b3=b c=c d=d ");
    ASSERT_TRUE(saferename::renameNoReplace(path("b3"), path("b2")));
    const JournalResult last = journal.undo(id);
    EXPECT_EQ(reasons(last.problems), "");
    EXPECT_EQ(disk(), "a=a b=b c=c d=d ");
    EXPECT_EQ(journal.latestUndoable(), 0);
}

// A long run is looked at on several threads; what the undo finds must not depend on it. A
// chain of 5000 moves, each name taken by the next: one entry is gone, and a new file holds the
// chain's first name, so the moves up to the gone one wait on it and stay.
TEST_F(JournalTest, LongChainUndoneAroundAChangedEntry)
{
    constexpr int count = 5000;
    const auto name = [](int i) {
        char text[16];
        std::snprintf(text, sizeof text, "f%04d", i);
        return std::string(text);
    };
    std::map<std::string, std::string> shifted;
    for (int i = 0; i < count; ++i) {
        write(name(i), name(i));
        shifted[name(i)] = name(i + 1);
    }
    Journal journal;
    open(journal);
    ASSERT_EQ(run(&journal, shifted), RenameRun::End::Completed);
    ASSERT_TRUE(saferename::renameNoReplace(path(name(17)), path("gone")));
    write(name(0), "new");

    const JournalResult result = journal.undo(journal.latestUndoable());
    ASSERT_TRUE(result.ok) << result.error;
    std::string expected = name(17) + "->" + name(16) + ":changed ";
    for (int i = 0; i < 16; ++i)
        expected += name(i + 1) + "->" + name(i) + ":taken ";
    EXPECT_EQ(reasons(result.problems), expected);
    EXPECT_EQ(result.moved, std::size_t(count - 17));

    const auto content = [&](const std::string &n) {
        QFile f(QString::fromStdString(path(n)));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("(none)");
    };
    EXPECT_EQ(content(name(0)), "new");
    EXPECT_EQ(content("gone"), name(16));
    for (int i = 1; i <= count; ++i) {
        const std::string want = i <= 16 ? name(i - 1) : i < count ? name(i) : "(none)";
        ASSERT_EQ(content(name(i)), want) << name(i);
    }
}

// A long undo over a directory it has read: a file that takes an old name after the read is
// left alone, and so is the entry that would go back to it. With cores to spare the plan
// looks at the free names again and says so before anything moves.
TEST_F(JournalTest, ANameTakenAfterTheReadIsLeftAlone)
{
    constexpr int count = 5000;
    const auto name = [](char prefix, int i) {
        char text[16];
        std::snprintf(text, sizeof text, "%c%04d", prefix, i);
        return std::string(text);
    };
    std::map<std::string, std::string> renamed;
    for (int i = 0; i < count; ++i) {
        write(name('n', i), name('n', i));
        renamed[name('n', i)] = name('m', i);
    }
    Journal journal;
    open(journal);
    ASSERT_EQ(run(&journal, renamed), RenameRun::End::Completed);
    const std::int64_t id = journal.latestUndoable();
    const std::string taken = path(name('n', 42));
    // Made at the first look at the name after the read, or else just before the rename.
    SyscallFault intruder{Syscall::Statat, 0, name('n', 42)};
    intruder.before = [&] {
        const int fd = ::open(taken.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            EXPECT_EQ(::write(fd, "intruder", 8), 8);
            ::close(fd);
        }
    };
    SyscallFault late{Syscall::Renameat2, 0, name('m', 42)};
    late.before = intruder.before;
    const std::string left = name('m', 42) + "->" + name('n', 42) + ":taken ";
    if (WorkerPool::usableCores() >= 3) {
        SyscallFaults faults({intruder});
        EXPECT_EQ(reasons(journal.undoPlan(id).problems), left);
        ASSERT_TRUE(QFile::remove(QString::fromStdString(taken)));
    }
    SyscallFaults faults({intruder, late});
    const JournalResult result = journal.undo(id);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(reasons(result.problems), left);
    EXPECT_EQ(result.moved, std::size_t(count - 1));
    QFile f(QString::fromStdString(taken));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), "intruder");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path(name('m', 42)))));
}

// The undo reads a directory once where the run's entries are most of it, and looks names up
// one by one where they are a few among many: both ways find the same. Each case changes the
// directory after the run; the names of the many other files start with "pad".
TEST_F(JournalTest, UndoFindsTheSameAloneOrAmongManyFiles)
{
    const std::map<std::string, std::string> names = {
        {"a", "a2"}, {"b", "b2"}, {"c", "c2"}, {"d", "d2"}, {"e", "e2"}, {"g", "h"}, {"h", "i"}};
    struct Case {
        const char *what;
        std::function<void()> change;
        bool foldsCase;
        std::size_t atNew; // as the window's recovery counts them, the rest elsewhere
        const char *problems;
        const char *after; // the disk, but for the other files
    };
    const std::vector<Case> table = {
        {"nothing changed", [] {}, false, 7, "", "a=a b=b c=c d=d e=e g=g h=h "},
        {"changed by hand",
         [&] {
             ASSERT_TRUE(saferename::renameNoReplace(path("b2"), path("b3")));
             write("c", "new");
             // Another file under the same new name (made first, so not under a reused inode).
             write("d3", "other");
             ASSERT_EQ(::rename(path("d3").c_str(), path("d2").c_str()), 0);
             // A second link under the old name, as a rename cut short leaves it.
             ASSERT_EQ(::link(path("e2").c_str(), path("e").c_str()), 0);
         },
         false, 5, "b2->b:changed d2->d:changed c2->c:taken ",
         "a=a b3=b c=new c2=c d2=other e=e g=g h=h "},
        {"one name now in capitals, where the file system folds case",
         [&] { ASSERT_TRUE(saferename::renameNoReplace(path("a2"), path("A2"))); }, true, 7, "",
         "a=a b=b c=c d=d e=e g=g h=h "},
    };
    for (const bool many : {false, true})
        for (const Case &c : table) {
            SCOPED_TRACE(std::string(c.what) + (many ? ", among many" : ", alone"));
            QDir(QString::fromStdString(directory())).removeRecursively();
            QDir().mkpath(QString::fromStdString(directory()));
            files({"a", "b", "c", "d", "e", "g", "h"});
            for (int i = 0; many && i < 1000; ++i)
                write("pad" + std::to_string(i), "");
            Journal journal;
            open(journal);
            ASSERT_EQ(run(&journal, names), RenameRun::End::Completed);
            c.change();
            if (c.foldsCase)
                foldCaseIn(directory());
            const auto ours = [&] {
                std::string out;
                std::istringstream all(disk());
                for (std::string entry; all >> entry;)
                    if (entry.rfind("pad", 0) != 0)
                        out += entry + ' ';
                return out;
            };
            const std::string before = ours();
            const std::int64_t id = journal.latestUndoable();

            std::atomic<unsigned> lookups{0};
            SyscallFault count{Syscall::Statat};
            count.before = [&] { ++lookups; };
            std::unique_ptr<SyscallFaults> counting(new SyscallFaults({count}));
            const JournalPlan plan = journal.undoPlan(id);
            const unsigned planLookups = lookups.exchange(0);
            const JournalCounts counts = journal.inspect(id);
            counting.reset();
            EXPECT_EQ(counts.atNew, c.atNew);
            EXPECT_EQ(counts.elsewhere, names.size() - c.atNew);
            EXPECT_EQ(reasons(plan.problems), c.problems);
            EXPECT_EQ(ours(), before) << "planning moved something";
            if (!c.foldsCase) {
                // Names looked up per entry, or none: else the layout is not what it says. The
                // plan shown looks once at each entry the read found, for its birth time; the
                // lookups are one for where it is and one for whether its name is free.
                if (many) {
                    EXPECT_GE(planLookups, 2 * names.size());
                    EXPECT_GE(lookups.load(), names.size());
                } else {
                    EXPECT_LT(planLookups, 2 * names.size());
                    EXPECT_LT(lookups.load(), names.size());
                }
            }

            const JournalResult result = journal.undo(id);
            saferename::hooks::statat = nullptr;
            ASSERT_TRUE(result.ok) << result.error;
            EXPECT_EQ(reasons(result.problems), c.problems);
            EXPECT_EQ(ours(), c.after);
        }
}

// Where the file system folds case, the name an entry goes back to can be held by another
// entry of the run under another spelling of it: that one moves away first, rather than the
// name counting as taken. b is there so that a wrong entry can be named in its stead. Alone,
// names are looked up; among many, the directory is read.
TEST_F(JournalTest, UndoWaitsForAnEntryOfTheRunUnderAnotherSpellingOfTheName)
{
    for (const bool many : {false, true}) {
        SCOPED_TRACE(many ? "among many" : "alone");
        QDir(QString::fromStdString(directory())).removeRecursively();
        QDir().mkpath(QString::fromStdString(directory()));
        files({"a", "b", "x"});
        for (int i = 0; many && i < 1000; ++i)
            write("pad" + std::to_string(i), "");
        Journal journal;
        open(journal);
        ASSERT_EQ(run(&journal, {{"a", "y"}, {"b", "z"}, {"x", "A"}}), RenameRun::End::Completed);
        foldCaseIn(directory());
        const std::int64_t id = journal.latestUndoable();
        EXPECT_EQ(reasons(journal.undoPlan(id).problems), "");
        const JournalResult result = journal.undo(id);
        saferename::hooks::statat = nullptr;
        saferename::hooks::renameat2 = nullptr;
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(reasons(result.problems), "");
        EXPECT_EQ(result.moved, 3u);
        for (int i = 0; many && i < 1000; ++i)
            ASSERT_TRUE(QFile::remove(QString::fromStdString(path("pad" + std::to_string(i)))));
        EXPECT_EQ(disk(), "a=a b=b x=x ");
    }
}

// The directory was moved away and another one made in its place: the undo follows the
// directory the run worked in, found by its identity, and leaves the new one alone. Once the
// directory is gone for good, nothing is touched and the run stays undoable.
TEST_F(JournalTest, UndoFollowsAMovedDirectoryAndLeavesTheOneNowInItsPlace)
{
    files({"a", "b"});
    Journal journal;
    open(journal);
    ASSERT_EQ(run(&journal, {{"a", "a2"}, {"b", "b2"}}), RenameRun::End::Completed);
    const std::string moved = home.path().toStdString() + "/elsewhere/deeper";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(moved)));
    ASSERT_EQ(::rename(directory().c_str(), (moved + "/files").c_str()), 0);
    ASSERT_EQ(::mkdir(directory().c_str(), 0755), 0);
    write("a2", "other");

    const std::int64_t id = journal.latestUndoable();
    EXPECT_EQ(journal.inspect(id).atNew, 2u);
    ASSERT_TRUE(saferename::renameNoReplace(moved + "/files/b2", moved + "/b2"));
    const JournalResult result = journal.undo(id);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(reasons(result.problems), "b2->b:changed ");
    EXPECT_EQ(result.moved, 1u);
    EXPECT_EQ(disk(), "a2=other ");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(moved + "/files/a")));

    ASSERT_TRUE(saferename::renameNoReplace(moved + "/b2", moved + "/files/b2"));
    ASSERT_TRUE(QDir(QString::fromStdString(moved + "/files")).removeRecursively());
    const JournalResult gone = journal.undo(id);
    EXPECT_EQ(reasons(gone.problems), "a2->a:directory b2->b:directory ");
    EXPECT_EQ(gone.moved, 0u);
    EXPECT_EQ(disk(), "a2=other ");
    EXPECT_EQ(journal.latestUndoable(), id);
}

// Once a run's directory is gone its inode number is soon given to a new directory, there or
// nearby: the birth time tells the two apart, so the undo takes the new one for nothing.
TEST_F(JournalTest, UndoTellsANewDirectoryUnderTheOldInodeNumberApart)
{
    files({"a"});
    Journal journal;
    open(journal);
    ASSERT_EQ(run(&journal, {{"a", "a2"}}), RenameRun::End::Completed);
    ASSERT_TRUE(QDir(QString::fromStdString(directory())).removeRecursively());
    ASSERT_EQ(::mkdir(directory().c_str(), 0755), 0);
    write("a2", "other");
    const FileIdentity now = directoryIdentity(directory());
    if (now.born == 0)
        GTEST_SKIP() << "this file system keeps no birth times";
    {
        // The number the file system handed the new directory, as one that reuses it at once.
        sqlite3 *db = nullptr;
        ASSERT_EQ(::sqlite3_open(Journal::defaultPath().c_str(), &db), SQLITE_OK);
        const std::string sql = "UPDATE directories SET ino = " + std::to_string(now.ino);
        EXPECT_EQ(::sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        ::sqlite3_close(db);
    }

    const JournalResult result = journal.undo(journal.latestUndoable());
    EXPECT_EQ(reasons(result.problems), "a2->a:directory ");
    EXPECT_EQ(result.moved, 0u);
    EXPECT_EQ(disk(), "a2=other ");
}

// After the run an entry is deleted and a new file gets its freed inode number under the new
// name, as file systems that reuse numbers at once do: the undo leaves that file alone, told
// apart by the birth time the run recorded. Alone, the directory is read (which gives no
// birth times) and the executor's look before the rename tells; among many, names are looked
// up one by one.
TEST_F(JournalTest, UndoLeavesAFileBornUnderAFreedInodeNumberAlone)
{
    const std::map<std::string, std::string> names = {
        {"a", "a2"}, {"b", "b2"}, {"c", "c2"}, {"d", "d2"}, {"e", "e2"}};
    for (const bool many : {false, true}) {
        SCOPED_TRACE(many ? "among many" : "alone");
        QDir(QString::fromStdString(directory())).removeRecursively();
        QDir().mkpath(QString::fromStdString(directory()));
        files({"a", "b", "c", "d", "e"});
        for (int i = 0; many && i < 1000; ++i)
            write("pad" + std::to_string(i), "");
        Journal journal;
        open(journal);
        ASSERT_EQ(run(&journal, names), RenameRun::End::Completed);
        struct stat was {};
        ASSERT_EQ(::lstat(path("a2").c_str(), &was), 0);
        ASSERT_EQ(::unlink(path("a2").c_str()), 0);
        bool reused = false;
        for (int i = 0; i < 1000 && !reused; ++i) {
            const std::string made = home.path().toStdString() + "/new" + std::to_string(i);
            const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            struct stat st {};
            ASSERT_EQ(::fstat(fd, &st), 0);
            reused = st.st_ino == was.st_ino;
            if (reused) {
                EXPECT_EQ(::write(fd, "other", 5), 5);
                ASSERT_EQ(::rename(made.c_str(), path("a2").c_str()), 0);
            }
            ::close(fd);
        }
        for (int i = 0; i < 1000; ++i)
            ::unlink((home.path().toStdString() + "/new" + std::to_string(i)).c_str());
        if (!reused)
            GTEST_SKIP() << "this file system gave no new file the freed inode number";
        saferename::Seen seen;
        if (!saferename::seenAt(AT_FDCWD, path("a2"), seen) || seen.born == 0)
            GTEST_SKIP() << "this file system keeps no birth times";
        const std::int64_t id = journal.latestUndoable();

        const JournalPlan plan = journal.undoPlan(id);
        EXPECT_EQ(reasons(plan.problems), "a2->a:replaced ");
        EXPECT_EQ(plan.plan.moves.size(), 4u);
        const JournalResult result = journal.undo(id);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(reasons(result.problems), "a2->a:replaced ");
        EXPECT_EQ(result.moved, 4u);
        for (int i = 0; many && i < 1000; ++i)
            ASSERT_TRUE(QFile::remove(QString::fromStdString(path("pad" + std::to_string(i)))));
        EXPECT_EQ(disk(), "a2=other b=b c=c d=d e=e ");
    }
}

// A journal written before the runs kept their entries' birth times undoes as before.
TEST_F(JournalTest, RunsRecordedWithoutBirthTimesStillUndo)
{
    files({"a", "b"});
    {
        Journal journal;
        open(journal);
        ASSERT_EQ(run(&journal, {{"a", "b"}, {"b", "c"}}), RenameRun::End::Completed);
    }
    sqlite3 *db = nullptr;
    ASSERT_EQ(::sqlite3_open(Journal::defaultPath().c_str(), &db), SQLITE_OK);
    char *message = nullptr;
    ASSERT_EQ(::sqlite3_exec(db, "SELECT count(*) FROM births", nullptr, nullptr, &message),
              SQLITE_OK)
        << message;
    ASSERT_EQ(::sqlite3_exec(db, "DROP TABLE births", nullptr, nullptr, &message), SQLITE_OK)
        << message;
    ::sqlite3_close(db);

    Journal journal;
    open(journal);
    const JournalResult result = journal.undo(journal.latestUndoable());
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(reasons(result.problems), "");
    EXPECT_EQ(result.moved, 2u);
    EXPECT_EQ(disk(), "a=a b=b ");
}

// A record of birth times that does not fit the run's moves (too few, too many, cut short) says
// nothing of them: the undo tells the entries by device and inode number, as without one.
TEST_F(JournalTest, BirthRecordThatDoesNotFitIsLeftOut)
{
    const std::vector<std::pair<const char *, std::string>> table = {
        {"one birth for two moves", std::string("\x0a")},
        {"three births for two moves", std::string("\x0a\x02\x02")},
        {"a number cut short", std::string("\x0a\x82")},
    };
    for (const auto &[what, blob] : table) {
        SCOPED_TRACE(what);
        QDir(QString::fromStdString(directory())).removeRecursively();
        QDir().mkpath(QString::fromStdString(directory()));
        files({"a", "b"});
        Journal journal;
        open(journal);
        ASSERT_EQ(run(&journal, {{"a", "a2"}, {"b", "b2"}}), RenameRun::End::Completed);
        const std::int64_t id = journal.latestUndoable();
        sqlite3 *db = nullptr;
        ASSERT_EQ(::sqlite3_open(Journal::defaultPath().c_str(), &db), SQLITE_OK);
        sqlite3_stmt *update = nullptr;
        ASSERT_EQ(::sqlite3_prepare_v2(db, "UPDATE births SET moves = ? WHERE run = ?", -1, &update,
                                       nullptr),
                  SQLITE_OK);
        ::sqlite3_bind_blob(update, 1, blob.data(), int(blob.size()), SQLITE_STATIC);
        ::sqlite3_bind_int64(update, 2, id);
        EXPECT_EQ(::sqlite3_step(update), SQLITE_DONE);
        EXPECT_EQ(::sqlite3_changes(db), 1);
        ::sqlite3_finalize(update);
        ::sqlite3_close(db);

        const JournalResult result = journal.undo(id);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(reasons(result.problems), "");
        EXPECT_EQ(result.moved, 2u);
        EXPECT_EQ(disk(), "a=a b=b ");
    }
}

// The search for a moved directory takes only the one it was: a directory found under the same
// inode number but born at another time is not it.
TEST_F(JournalTest, MovedDirectoryIsFoundByItsBirthToo)
{
    const std::string base = home.path().toStdString();
    const std::string moved = base + "/elsewhere/moved";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(moved)));
    const FileIdentity id = directoryIdentity(moved);
    if (id.born == 0)
        GTEST_SKIP() << "this file system keeps no birth times";
    std::string found;
    EXPECT_TRUE(findMovedDirectory(base + "/gone/files", id, found));
    EXPECT_EQ(found, moved);
    FileIdentity other = id;
    other.born += 1;
    found.clear();
    EXPECT_FALSE(findMovedDirectory(base + "/gone/files", other, found)) << found;
}

// Each undo takes the newest run not undone yet.
TEST_F(JournalTest, TwoRunsThenTwoUndos)
{
    files({"a", "k"});
    Journal journal;
    open(journal);
    ASSERT_EQ(run(&journal, {{"a", "b"}}, "first"), RenameRun::End::Completed);
    ASSERT_EQ(run(&journal, {{"b", "c"}, {"k", "m"}}, "second"), RenameRun::End::Completed);
    ASSERT_EQ(disk(), "c=a m=k ");

    std::vector<JournalRun> runs = journal.history();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].controlString, "second");
    EXPECT_EQ(runs[0].files, 2u);
    EXPECT_EQ(runs[1].controlString, "first");
    EXPECT_EQ(runs[1].files, 1u);
    EXPECT_EQ(runs[1].directories, std::vector<std::string>{directory()});
    EXPECT_TRUE(runs[0].finished && runs[0].completed && !runs[0].undone);
    EXPECT_GT(runs[0].time, 0);

    ASSERT_EQ(journal.latestUndoable(), runs[0].id);
    ASSERT_TRUE(journal.undo(runs[0].id).ok);
    EXPECT_EQ(disk(), "b=a k=k ");
    ASSERT_EQ(journal.latestUndoable(), runs[1].id);
    ASSERT_TRUE(journal.undo(runs[1].id).ok);
    EXPECT_EQ(disk(), "a=a k=k ");
    EXPECT_EQ(journal.latestUndoable(), 0);

    // A new connection reads the same: both runs stay, marked undone.
    Journal again;
    open(again);
    runs = again.history();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(runs[0].undone && runs[1].undone);
    EXPECT_TRUE(again.interruptedRuns().empty());
}

// With checkpoints deferred, a run is in the log only; the checkpoint brings it into the
// database file itself (a copy of that file alone then lists it).
TEST_F(JournalTest, DeferredRunReachesTheDatabaseFileAtTheCheckpoint)
{
    files({"a"});
    Journal journal;
    open(journal);
    journal.deferCheckpoints();
    ASSERT_EQ(run(&journal, {{"a", "b"}}), RenameRun::End::Completed);
    const auto runsInFileAlone = [&](const char *name) {
        const QString folder = home.path() + QStringLiteral("/") + QLatin1String(name);
        EXPECT_TRUE(QDir().mkdir(folder));
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        const QString copy = folder + QStringLiteral("/journal.db");
        EXPECT_TRUE(QFile::copy(QString::fromStdString(Journal::defaultPath()), copy));
        Journal alone;
        std::string error;
        EXPECT_TRUE(alone.open(copy.toStdString(), error)) << error;
        return alone.history().size();
    };
    EXPECT_EQ(runsInFileAlone("before"), 0u);
    journal.checkpoint();
    EXPECT_EQ(runsInFileAlone("after"), 1u);
    EXPECT_EQ(journal.history().size(), 1u);
}

// An undo whose process ended halfway: the run is listed as interrupted, and it is still the
// one the next undo takes, which brings back the rest.
TEST_F(JournalTest, InterruptedUndoIsListedAndUndoneNext)
{
    files({"a", "b", "c", "d"});
    Journal journal;
    open(journal);
    ASSERT_EQ(run(&journal, {{"a", "a2"}, {"b", "b2"}, {"c", "c2"}, {"d", "d2"}}),
              RenameRun::End::Completed);
    const std::int64_t id = journal.latestUndoable();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int renames = 0;
        SyscallFault end{Syscall::Renameat2};
        end.before = [&] {
            if (++renames == 3)
                ::_exit(0);
        };
        SyscallFaults faults({end});
        Journal undoing;
        std::string error;
        if (undoing.open(Journal::defaultPath(), error))
            undoing.undo(id);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the undo ended before its third rename";
    EXPECT_EQ(disk(), "a=a b=b c2=c d2=d ");

    Journal after;
    open(after);
    const std::vector<JournalRun> interrupted = after.interruptedRuns();
    ASSERT_EQ(interrupted.size(), 1u);
    EXPECT_EQ(interrupted[0].id, id);
    EXPECT_TRUE(interrupted[0].undoing);
    ASSERT_EQ(after.latestUndoable(), id);
    const JournalResult result = after.undo(id);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(reasons(result.problems), "");
    EXPECT_EQ(disk(), "a=a b=b c=c d=d ");
    EXPECT_TRUE(after.interruptedRuns().empty());
}

TEST_F(JournalTest, KeepsTheLastHundredRunsButNoneThatNeedsADecision)
{
    Journal journal;
    open(journal);
    RenamePlan plan;
    plan.directories.push_back(PlanDirectory{directory(), FileIdentity{1, 2}});
    PlanMove move;
    move.entry = FileIdentity{1, 3};
    move.oldName = "a";
    move.newName = "b";
    plan.moves.push_back(move);
    planSteps(plan, "token");
    std::string error;
    ASSERT_TRUE(journal.begin(plan, error)) << error; // never finished
    const std::int64_t unfinished = journal.currentRun();
    // Finished, and its undo began and never ended.
    ASSERT_TRUE(journal.begin(plan, error)) << error;
    const std::int64_t undoing = journal.currentRun();
    journal.finish(plan.steps.size(), true);
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(::sqlite3_open(Journal::defaultPath().c_str(), &db), SQLITE_OK);
        const std::string sql = "UPDATE runs SET undo = 1 WHERE id = " + std::to_string(undoing);
        EXPECT_EQ(::sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        ::sqlite3_close(db);
    }
    for (int i = 0; i < 120; ++i) {
        ASSERT_TRUE(journal.begin(plan, error)) << error;
        journal.births({std::int64_t(i + 1)});
        journal.finish(plan.steps.size(), true);
    }
    const std::vector<JournalRun> runs = journal.history();
    ASSERT_EQ(runs.size(), Journal::keptRuns);
    {
        // Nothing of a dropped run stays behind.
        sqlite3 *db = nullptr;
        ASSERT_EQ(::sqlite3_open(Journal::defaultPath().c_str(), &db), SQLITE_OK);
        for (const char *table : {"plans", "directories", "births"}) {
            sqlite3_stmt *left = nullptr;
            const std::string sql = std::string("SELECT count(*) FROM ") + table +
                                    " WHERE run NOT IN (SELECT id FROM runs)";
            ASSERT_EQ(::sqlite3_prepare_v2(db, sql.c_str(), -1, &left, nullptr), SQLITE_OK);
            ASSERT_EQ(::sqlite3_step(left), SQLITE_ROW);
            EXPECT_EQ(::sqlite3_column_int(left, 0), 0) << table;
            ::sqlite3_finalize(left);
        }
        ::sqlite3_close(db);
    }
    EXPECT_EQ(runs.back().id, runs.front().id - std::int64_t(Journal::keptRuns) + 1);
    JournalRun kept;
    EXPECT_TRUE(journal.run(unfinished, kept));
    EXPECT_FALSE(kept.finished);
    EXPECT_EQ(kept.files, 1u);
    ASSERT_TRUE(journal.run(undoing, kept));
    EXPECT_TRUE(kept.undoing);
    JournalRun dropped;
    EXPECT_FALSE(journal.run(undoing + 1, dropped));
}

// A journal written before runs were kept as one blob has a row per move; its runs still undo.
// A long run's record, encoded in slices over the pool, holds the same bytes as one encoded on
// the calling thread, and reads back whole: records of every size meet at the slices' edges.
TEST_F(JournalTest, ALongRunsRecordIsTheSameEncodedOverThePool)
{
    RenamePlan plan;
    plan.runToken = "token";
    plan.directories.push_back(PlanDirectory{directory(), FileIdentity{}});
    plan.directories.push_back(PlanDirectory{home.path().toStdString(), FileIdentity{}});
    for (std::size_t i = 0; i < 20011; ++i) {
        PlanMove move;
        move.directory = i % 3 == 0 ? 1 : 0;
        move.entry = FileIdentity{i % 5 == 0 ? (std::uint64_t(1) << 40) + i : 2049,
                                  i % 7 == 0 ? ~std::uint64_t(0) - i : i * 7919 + 1};
        move.oldName = "f" + std::to_string(i) + std::string(i % 300, 'o');
        move.newName = std::string(i % 130, 'n') + std::to_string(i);
        if (i % 11 == 0)
            move.temporaryName = temporaryNameFor(plan.runToken, i);
        move.replace = i % 13 == 0;
        move.viaTemporary = i % 17 == 0;
        plan.moves.push_back(move);
    }
    const auto recorded = [&](const std::string &folder, WorkerPool *pool) {
        Journal journal;
        std::string error;
        EXPECT_TRUE(journal.open(home.path().toStdString() + folder + "/journal.sqlite3", error))
            << error;
        journal.setEncodingPool(pool);
        EXPECT_TRUE(journal.begin(plan, error)) << error;
        const std::int64_t id = journal.currentRun();
        journal.finish(0, false);
        EXPECT_EQ(journal.inspect(id).elsewhere, plan.moves.size()) << "the record reads back";
        journal.close();
        sqlite3 *db = nullptr;
        EXPECT_EQ(
            ::sqlite3_open((home.path().toStdString() + folder + "/journal.sqlite3").c_str(), &db),
            SQLITE_OK);
        sqlite3_stmt *select = nullptr;
        EXPECT_EQ(::sqlite3_prepare_v2(db, "SELECT moves FROM plans", -1, &select, nullptr),
                  SQLITE_OK);
        std::string blob;
        if (::sqlite3_step(select) == SQLITE_ROW)
            blob.assign(static_cast<const char *>(::sqlite3_column_blob(select, 0)),
                        std::size_t(::sqlite3_column_bytes(select, 0)));
        ::sqlite3_finalize(select);
        ::sqlite3_close(db);
        return blob;
    };
    WorkerPool pool(4);
    const std::string alone = recorded("/alone", nullptr);
    EXPECT_GT(alone.size(), plan.moves.size() * 10);
    EXPECT_TRUE(recorded("/pooled", &pool) == alone);
}

TEST_F(JournalTest, RunsRecordedAsARowPerMoveStillUndo)
{
    files({"a", "b", "x"});
    const std::string before = disk();
    std::int64_t id = 0;
    {
        Journal journal;
        open(journal);
        ASSERT_EQ(run(&journal, {{"a", "b"}, {"b", "c"}, {"x", "y"}}), RenameRun::End::Completed);
        id = journal.latestUndoable();
    }
    sqlite3 *db = nullptr;
    ASSERT_EQ(::sqlite3_open(Journal::defaultPath().c_str(), &db), SQLITE_OK);
    sqlite3_stmt *names = nullptr;
    ASSERT_EQ(
        ::sqlite3_prepare_v2(db, "SELECT count(*) FROM plans WHERE run = ?", -1, &names, nullptr),
        SQLITE_OK);
    ::sqlite3_bind_int64(names, 1, id);
    ASSERT_EQ(::sqlite3_step(names), SQLITE_ROW);
    EXPECT_EQ(::sqlite3_column_int(names, 0), 1);
    ::sqlite3_finalize(names);
    // The moves as the older journal held them, in the plan's order: b->c first, then a->b.
    struct stat a {
    }, b{}, x{};
    ASSERT_EQ(::stat(path("b").c_str(), &a), 0);
    ASSERT_EQ(::stat(path("c").c_str(), &b), 0);
    ASSERT_EQ(::stat(path("y").c_str(), &x), 0);
    const std::string sql = "DELETE FROM plans; INSERT INTO moves VALUES"
                            "(" +
                            std::to_string(id) + ",0,1,1,0," + std::to_string(a.st_dev) + ',' +
                            std::to_string(a.st_ino) +
                            ",'a',NULL,'b',0),"
                            "(" +
                            std::to_string(id) + ",1,0,0,0," + std::to_string(b.st_dev) + ',' +
                            std::to_string(b.st_ino) +
                            ",'b',NULL,'c',0),"
                            "(" +
                            std::to_string(id) + ",2,2,2,0," + std::to_string(x.st_dev) + ',' +
                            std::to_string(x.st_ino) + ",'x',NULL,'y',0);";
    char *message = nullptr;
    ASSERT_EQ(::sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << message;
    ::sqlite3_close(db);

    Journal journal;
    open(journal);
    const JournalResult result = journal.undo(id);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(reasons(result.problems), "");
    EXPECT_EQ(result.moved, 3u);
    EXPECT_EQ(disk(), before);
}

// A plan record that points past the run's directories or claims more bytes than it holds,
// as a damaged or hand-edited journal might: the undo refuses and moves nothing.
TEST_F(JournalTest, DamagedPlanRecordRefusesTheUndo)
{
    const auto number = [](std::string &out, std::uint64_t v) {
        for (; v >= 0x80; v >>= 7)
            out += char((v & 0x7f) | 0x80);
        out += char(v);
    };
    const auto bytes = [&](std::string &out, std::uint64_t size, const std::string &text) {
        number(out, size);
        out += text;
    };
    struct Damage {
        const char *what;
        std::uint64_t directory;
        std::uint64_t nameSize;
    };
    const Damage damages[] = {
        {"directory beyond the run's", std::uint64_t(1) << 40, 1},
        {"name longer than the record", 0, std::uint64_t(1) << 40},
    };
    for (const Damage &damage : damages) {
        SCOPED_TRACE(damage.what);
        QDir(QString::fromStdString(directory())).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(directory())));
        files({"a"});
        Journal journal;
        open(journal);
        ASSERT_EQ(run(&journal, {{"a", "b"}}), RenameRun::End::Completed);
        const std::int64_t id = journal.latestUndoable();
        struct stat st {};
        ASSERT_EQ(::stat(path("b").c_str(), &st), 0);
        std::string blob;
        number(blob, damage.directory);
        number(blob, st.st_dev);
        number(blob, st.st_ino);
        number(blob, 0);
        bytes(blob, damage.nameSize, "a");
        bytes(blob, 1, "b");
        bytes(blob, 0, "");

        sqlite3 *db = nullptr;
        ASSERT_EQ(::sqlite3_open(Journal::defaultPath().c_str(), &db), SQLITE_OK);
        sqlite3_stmt *update = nullptr;
        ASSERT_EQ(::sqlite3_prepare_v2(db, "UPDATE plans SET moves = ? WHERE run = ?", -1, &update,
                                       nullptr),
                  SQLITE_OK);
        ::sqlite3_bind_blob(update, 1, blob.data(), int(blob.size()), SQLITE_STATIC);
        ::sqlite3_bind_int64(update, 2, id);
        EXPECT_EQ(::sqlite3_step(update), SQLITE_DONE);
        ::sqlite3_finalize(update);
        ::sqlite3_close(db);

        const JournalResult result = journal.undo(id);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.moved, 0u);
        EXPECT_EQ(disk(), "b=a ");
    }
}

// The run's lock cannot be taken (here a directory stands in its place): the run is not
// recorded as one nobody runs, and without the user's leave nothing is renamed.
TEST_F(JournalTest, ARunWhoseLockCannotBeTakenRenamesNothing)
{
    files({"a"});
    Journal journal;
    open(journal);
    const std::string folder = Journal::defaultPath().substr(0, Journal::defaultPath().rfind('/'));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder + "/run-1.lock")));
    EXPECT_EQ(run(&journal, {{"a", "b"}}), RenameRun::End::Aborted);
    ASSERT_EQ(journalReasons.size(), 1u);
    EXPECT_NE(journalReasons[0].find("run-1.lock"), std::string::npos) << journalReasons[0];
    EXPECT_EQ(disk(), "a=a ");
    EXPECT_EQ(journal.latestUndoable(), 0);
}

// A second link of the renamed file under its old name, as a rename cut short between link
// and unlink leaves it: the undo goes by the temporary name and leaves one name only.
TEST_F(JournalTest, UndoOntoASecondLinkOfItsOwnFile)
{
    files({"a"});
    Journal journal;
    open(journal);
    ASSERT_EQ(run(&journal, {{"a", "b"}}), RenameRun::End::Completed);
    ASSERT_EQ(::link(path("b").c_str(), path("a").c_str()), 0);
    const JournalResult result = journal.undo(journal.latestUndoable());
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(reasons(result.problems), "");
    EXPECT_EQ(disk(), "a=a ");
}
// Not a database at all, and a database with a broken page: set aside, never deleted, and a
// new journal works.
TEST_F(JournalTest, DamagedDatabaseIsSetAsideAndANewOneStarted)
{
    const std::string journalPath = Journal::defaultPath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(QString::fromStdString(journalPath)).path()));
    {
        Journal journal;
        open(journal);
        files({"a"});
        ASSERT_EQ(run(&journal, {{"a", "b"}}), RenameRun::End::Completed);
    }
    QFile::remove(QString::fromStdString(journalPath) + "-wal");
    QFile::remove(QString::fromStdString(journalPath) + "-shm");
    const std::vector<std::pair<const char *, std::function<void(QByteArray &)>>> damages = {
        {"garbage", [](QByteArray &bytes) { bytes = QByteArray(8192, 'x'); }},
        {"broken page",
         [](QByteArray &bytes) {
             // Past the header: the schema's and the tables' pages.
             for (qsizetype i = 4096 + 8; i < bytes.size(); ++i)
                 bytes[i] = char(0xA5);
         }},
    };
    QFile original(QString::fromStdString(journalPath));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray good = original.readAll();
    original.close();
    ASSERT_GT(good.size(), 4096);
    for (const auto &damage : damages) {
        SCOPED_TRACE(damage.first);
        QByteArray bytes = good;
        damage.second(bytes);
        QFile f(QString::fromStdString(journalPath));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();

        Journal journal;
        std::string error;
        ASSERT_TRUE(journal.open(journalPath, error)) << error;
        ASSERT_FALSE(journal.setAsidePath.empty());
        QFile aside(QString::fromStdString(journal.setAsidePath));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), bytes);
        EXPECT_TRUE(journal.history().empty());
        ASSERT_EQ(run(&journal, {{"b", "c"}}), RenameRun::End::Completed);
        ASSERT_EQ(journal.history().size(), 1u);
        ASSERT_TRUE(journal.undo(journal.latestUndoable()).ok);
        EXPECT_EQ(disk(), "b=a ");
        journal.close();
        QFile::remove(QString::fromStdString(journalPath) + "-wal");
        QFile::remove(QString::fromStdString(journalPath) + "-shm");
    }
    const QStringList asides =
        QDir(QFileInfo(QString::fromStdString(journalPath)).path())
            .entryList(QStringList{"journal.sqlite3.damaged-*"}, QDir::Files);
    EXPECT_EQ(asides.size(), 2);
}

// A journal that cannot be written: the run asks, and renames nothing without a yes.
TEST_F(JournalTest, ReadOnlyStateDirectoryAsUnprivilegedUser)
{
    files({"a", "b"});
    const std::string state = home.path().toStdString() + "/state";
    ASSERT_EQ(::mkdir(state.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(home.path().toLocal8Bit().constData(), 0755), 0);
    ASSERT_EQ(::chmod(directory().c_str(), 0777), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        if (::access(state.c_str(), W_OK) == 0)
            ::_exit(2); // permissions do not bind this user
        Journal journal;
        std::string error;
        if (journal.open(Journal::defaultPath(), error) || error.empty())
            ::_exit(4);
        if (error.find(state) == std::string::npos)
            ::_exit(5);
        // The window asks when open fails; the run itself asks when begin fails.
        renameWithoutJournal = false;
        if (run(&journal, {{"a", "a2"}}) != RenameRun::End::Aborted || journalReasons.size() != 1)
            ::_exit(6);
        if (disk() != "a=a b=b ")
            ::_exit(7);
        renameWithoutJournal = true;
        if (run(&journal, {{"a", "a2"}}) != RenameRun::End::Completed)
            ::_exit(8);
        ::_exit(disk() == "a2=a b=b " ? 0 : 9);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(state.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2 || WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A killed program: the journal holds the run, the disk says how far it got. Without
// RENAME_NOREPLACE (bindfs) a kill between the link and the unlink of a move leaves one file
// under two names. Each variant is killed at random points (a fixed seed, a bounded count).
struct Crash {
    bool undoIt;
    bool linkFallback;
};
class JournalCrash : public JournalTest, public ::testing::WithParamInterface<Crash> {};

constexpr int crashFiles = 300;

std::string numbered(char prefix, int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "%c%05d", prefix, i);
    return name;
}

TEST_P(JournalCrash, KilledAtRandomPointsThenRecovery)
{
    const bool undoIt = GetParam().undoIt;
    const bool linkFallback = GetParam().linkFallback;
    // In each ten: a cycle of three (entries wait under temporary names), a chain of four that
    // must run from its far end, and three moves to free names.
    std::map<std::string, std::string> newNames;
    std::map<std::string, std::string> finalDisk;
    for (int i = 0; i < crashFiles; ++i) {
        const std::string name = numbered('f', i);
        const int k = i % 10;
        const std::string next = k < 3   ? numbered('f', i - k + (k + 1) % 3)
                                 : k < 6 ? numbered('f', i + 1)
                                         : numbered('g', i);
        newNames[name] = next;
        finalDisk[next] = name;
    }
    std::string expected;
    for (const auto &[name, content] : finalDisk)
        expected += name + '=' + content + ' ';

    // The run in a child, killed just before its killAt-th rename, link or unlink (never when
    // 0); it reports how many there were when it ends.
    const auto runKilledAt = [&](int killAt, int &status) {
        int pipeFds[2];
        EXPECT_EQ(::pipe(pipeFds), 0);
        ::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeFds[0]);
            int events = 0;
            const auto tick = [&] {
                if (++events == killAt)
                    ::raise(SIGKILL);
            };
            std::unique_ptr<SyscallFaults> faults;
            if (linkFallback) {
                SyscallFault noFlag{Syscall::Renameat2, EINVAL};
                noFlag.flags = RENAME_NOREPLACE;
                noFlag.times = 0;
                std::vector<SyscallFault> list{noFlag};
                for (const Syscall call : {Syscall::Linkat, Syscall::Unlinkat}) {
                    list.emplace_back(call);
                    list.back().before = tick;
                }
                faults = std::make_unique<SyscallFaults>(std::move(list));
            } else {
                saferename::hooks::beforeRename = [&](const std::string &, const std::string &) {
                    tick();
                };
            }
            Journal journal;
            std::string error;
            if (!journal.open(Journal::defaultPath(), error) ||
                run(&journal, newNames) != RenameRun::End::Completed)
                ::_exit(2);
            (void)!::write(pipeFds[1], &events, sizeof events);
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        int events = 0;
        const bool reported = ::read(pipeFds[0], &events, sizeof events) == sizeof events;
        ::close(pipeFds[0]);
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        return reported ? events : 0;
    };
    const auto freshDirectory = [&] {
        QDir(QString::fromStdString(directory())).removeRecursively();
        ::unlink(Journal::defaultPath().c_str());
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(directory())));
        for (int i = 0; i < crashFiles; ++i)
            write(numbered('f', i), numbered('f', i));
    };

    ASSERT_NO_FATAL_FAILURE(freshDirectory());
    const std::string before = disk();
    int status = 0;
    const int events = runKilledAt(0, status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(disk(), expected);
    ASSERT_GT(events, crashFiles);

    std::mt19937 random(linkFallback ? 7 : 3);
    std::uniform_int_distribution<int> point(1, events);
    for (int round = 0; round < 8; ++round) {
        const int killAt = point(random);
        SCOPED_TRACE("killed at " + std::to_string(killAt) + " of " + std::to_string(events));
        ASSERT_NO_FATAL_FAILURE(freshDirectory());
        runKilledAt(killAt, status);
        ASSERT_TRUE(WIFSIGNALED(status));

        Journal journal;
        open(journal);
        const std::vector<JournalRun> interrupted = journal.interruptedRuns();
        ASSERT_EQ(interrupted.size(), 1u);
        EXPECT_FALSE(interrupted[0].finished);
        const JournalCounts counts = journal.inspect(interrupted[0].id);
        EXPECT_EQ(counts.elsewhere, 0u);
        EXPECT_EQ(counts.atOld + counts.atTemporary + counts.atNew, std::size_t(crashFiles));
        const JournalResult result =
            undoIt ? journal.undo(interrupted[0].id) : journal.finishRun(interrupted[0].id);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(reasons(result.problems), "");
        EXPECT_TRUE(journal.interruptedRuns().empty());
        // Every file under its one name with its content, nothing else (no second link).
        EXPECT_EQ(disk(), undoIt ? before : expected);
        if (testing::Test::HasFailure())
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(BothWays, JournalCrash,
                         ::testing::Values(Crash{true, false}, Crash{false, false},
                                           Crash{true, true}, Crash{false, true}),
                         [](const ::testing::TestParamInfo<Crash> &info) {
                             return std::string(info.param.undoIt ? "UndoIt" : "FinishIt") +
                                    (info.param.linkFallback ? "WithLinkAndUnlink" : "");
                         });

} // namespace
