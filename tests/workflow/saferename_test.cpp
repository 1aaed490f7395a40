/*
 * Runs renameNoReplace and renameReplace on real files in temporary directories and checks the
 * outcome, the names left behind and their contents. One parameterised fixture repeats the same
 * expectations for several file system behaviours, made by putting refusing functions into the
 * shared saferename hooks. A second suite scripts faults by system call to break into single steps
 * of the fallback. Hooks outlive the test that sets them, so they have to be cleared before the
 * next one starts. The last test needs two real file systems and is skipped without them.
 */
#include "workflow/core/saferename.h"
#include "workflow/core/syscallfaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace saferename;

namespace {

// How the file system under test behaves: the real one, one that refuses RENAME_NOREPLACE
// (or a kernel without renameat2), and one that refuses hard links as well (FAT-like, or
// FUSE ones that say EOPNOTSUPP).
enum class Fs { Native, NoReplaceRefused, OldKernel, NoHardLinks, LinksNotSupported };

// The result becomes the end of a GoogleTest name, so each value needs its own non-empty text of
// letters, digits or underscores.
std::string fsName(Fs fs)
{
    switch (fs) {
    case Fs::Native:
        return "native";
    case Fs::NoReplaceRefused:
        return "noReplaceRefused";
    case Fs::OldKernel:
        return "oldKernel";
    case Fs::NoHardLinks:
        return "noHardLinks";
    case Fs::LinksNotSupported:
        return "linksNotSupported";
    }
    // Reached only for a value outside the enumerators; it keeps the function from ending without
    // a return.
    return {};
}

// GoogleTest builds a new fixture for each test and parameter, so every run starts with an empty
// directory and a zero counter.
class SafeRenameTest : public ::testing::TestWithParam<Fs> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        if (GetParam() != Fs::Native) {
            // Only calls with flags are refused. A plain rename still reaches the kernel, so a
            // fallback that ends in one can succeed on the real directory.
            hooks::renameat2 = [this](int fromDir, const char *from, int toDir, const char *to,
                                      unsigned flags) {
                if (flags != 0) {
                    ++refusedFlags;
                    // Both codes have to lead to the fallback: ENOSYS when the call itself is
                    // unknown, EINVAL when only the flag is. The two modes without hard links get
                    // EINVAL here as well.
                    errno = GetParam() == Fs::OldKernel ? ENOSYS : EINVAL;
                    return -1;
                }
                return ::renameat2(fromDir, from, toDir, to, 0);
            };
        }
        // NoReplaceRefused and OldKernel keep the real linkat, so between them the parameters
        // cover a fallback with hard links and one without.
        if (GetParam() == Fs::NoHardLinks || GetParam() == Fs::LinksNotSupported) {
            hooks::linkat = [](int, const char *, int, const char *) {
                errno = GetParam() == Fs::NoHardLinks ? EPERM : EOPNOTSUPP;
                return -1;
            };
        }
    }
    void TearDown() override
    {
        // The lambdas capture this fixture; left in place, they would be called with a dangling
        // pointer by the next test.
        hooks::renameat2 = nullptr;
        hooks::linkat = nullptr;
        hooks::beforeRename = nullptr;
    }

    std::string path(const char *name) const { return (dir.path() + '/' + name).toStdString(); }
    // The ASSERT leaves only this helper, not the calling test, and needs a void return type. An
    // existing file is truncated.
    void write(const char *name, const QByteArray &content) const
    {
        QFile f(QString::fromStdString(path(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Gives "<missing>" for whatever cannot be opened, a dangling link included, which keeps an
    // absent file apart from an empty one.
    QByteArray read(const char *name) const
    {
        QFile f(QString::fromStdString(path(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QStringList names() const
    {
        // Hidden and System also bring up dot files and dangling links, so a leftover of the
        // rename shows in the list. Sorting by name makes comparison with a fixed list possible.
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                       QDir::Name);
    }

    QTemporaryDir dir;
    int refusedFlags = 0;
};

TEST_P(SafeRenameTest, MovesOntoFreeName)
{
    write("a", "alpha");
    const Outcome outcome = renameNoReplace(path("a"), path("b"));
    EXPECT_TRUE(outcome) << describe(outcome);
    EXPECT_EQ(names(), QStringList{"b"});
    EXPECT_EQ(read("b"), "alpha");
    // One refusal means that the flag was tried first and not tried again once it was refused.
    EXPECT_EQ(refusedFlags, GetParam() == Fs::Native ? 0 : 1);
}

TEST_P(SafeRenameTest, NeverReplacesTakenName)
{
    write("a", "alpha");
    write("b", "beta");
    const Outcome outcome = renameNoReplace(path("a"), path("b"));
    EXPECT_EQ(outcome.error, EEXIST);
    EXPECT_EQ(outcome.failedPath, path("b"));
    EXPECT_EQ(names(), (QStringList{"a", "b"}));
    EXPECT_EQ(read("a"), "alpha");
    EXPECT_EQ(read("b"), "beta");
}

TEST_P(SafeRenameTest, NeverReplacesNameTakenAfterTheTest)
{
    write("a", "alpha");
    // Creates b while the rename call is already under way, so the exists check below still finds
    // the name free. Only a rename that cannot replace anything passes here, not one that relies
    // on an earlier look.
    hooks::beforeRename = [this](const std::string &, const std::string &) { write("b", "late"); };
    EXPECT_FALSE(saferename::exists(path("b")));
    const Outcome outcome = renameNoReplace(path("a"), path("b"));
    EXPECT_EQ(outcome.error, EEXIST);
    EXPECT_EQ(read("a"), "alpha");
    EXPECT_EQ(read("b"), "late");
    EXPECT_EQ(names(), (QStringList{"a", "b"}));
}

TEST_P(SafeRenameTest, NeverReplacesDanglingLink)
{
    write("a", "alpha");
    ASSERT_EQ(::symlink("nowhere", path("b").c_str()), 0);
    // The link's target does not exist, so a check that followed the link would call the name
    // free.
    EXPECT_TRUE(saferename::exists(path("b")));
    EXPECT_FALSE(renameNoReplace(path("a"), path("b")));
    EXPECT_EQ(read("a"), "alpha");
    char target[16] = {};
    // readlink adds no terminator and returns the length, 7 for "nowhere". The zeroed buffer with
    // one byte held back keeps the string terminated.
    EXPECT_EQ(::readlink(path("b").c_str(), target, sizeof target - 1), 7);
    EXPECT_STREQ(target, "nowhere");
}

// Linux allows no hard links to directories, so even with the real linkat the fallback needs
// another way than link and unlink here.
TEST_P(SafeRenameTest, MovesDirectoryWithItsContents)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("d"));
    write("d/inner", "in");
    const Outcome outcome = renameNoReplace(path("d"), path("e"));
    EXPECT_TRUE(outcome) << describe(outcome);
    EXPECT_EQ(names(), QStringList{"e"});
    EXPECT_EQ(read("e/inner"), "in");
}

TEST_P(SafeRenameTest, NeverReplacesEmptyDirectory)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("d"));
    write("d/inner", "in");
    // A plain rename of a directory onto an empty one replaces it without an error, so this target
    // would vanish if the fallback relied on the kernel to refuse.
    ASSERT_TRUE(QDir(dir.path()).mkdir("e"));
    EXPECT_FALSE(renameNoReplace(path("d"), path("e")));
    EXPECT_EQ(read("d/inner"), "in");
    EXPECT_TRUE(QDir(dir.path() + "/e").isEmpty());
}

TEST_P(SafeRenameTest, MovesSymbolicLinkItself)
{
    write("target", "t");
    ASSERT_EQ(::symlink("target", path("link").c_str()), 0);
    EXPECT_TRUE(renameNoReplace(path("link"), path("moved")));
    struct stat st {};
    // lstat looks at the moved entry itself; stat would follow it to the regular file and the
    // check below would fail.
    ASSERT_EQ(::lstat(path("moved").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(names(), (QStringList{"moved", "target"}));
    EXPECT_EQ(read("target"), "t");
}

TEST_P(SafeRenameTest, MissingSourceNamesSourcePath)
{
    const Outcome outcome = renameNoReplace(path("gone"), path("b"));
    EXPECT_EQ(outcome.error, ENOENT);
    EXPECT_EQ(outcome.failedPath, path("gone"));
    EXPECT_EQ(describe(outcome), path("gone") + ": " + std::strerror(ENOENT));
    // An empty directory shows that the failed attempt left nothing under the new name either.
    EXPECT_TRUE(names().isEmpty()) << names().join(' ').toStdString();
}

// The hook lets a rename with flags 0 through, so replacing has to work alike for all the
// parameters.
TEST_P(SafeRenameTest, ReplaceMovesOntoTakenName)
{
    write("a", "alpha");
    write("b", "beta");
    EXPECT_TRUE(renameReplace(path("a"), path("b")));
    EXPECT_EQ(names(), QStringList{"b"});
    EXPECT_EQ(read("b"), "alpha");
}

INSTANTIATE_TEST_SUITE_P(FileSystems, SafeRenameTest,
                         ::testing::Values(Fs::Native, Fs::NoReplaceRefused, Fs::OldKernel,
                                           Fs::NoHardLinks, Fs::LinksNotSupported),
                         [](const auto &info) { return fsName(info.param); });

void writeFile(const std::string &path, const char *content)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Where even the plain rename onto the placeholder fails, the placeholder goes again.
TEST(SafeRenamePlaceholder, RemovedWhenRenameFails)
{
    QTemporaryDir dir;
    const std::string a = (dir.path() + "/a").toStdString();
    const std::string b = (dir.path() + "/b").toStdString();
    writeFile(a, "alpha");
    // Each refusal has its own code: EINVAL for the flag, EPERM for the link, EACCES for the plain
    // rename. The EACCES expected below thus proves that the last step was reached and its error
    // reported, not an earlier one.
    hooks::renameat2 = [](int, const char *, int, const char *, unsigned flags) {
        errno = flags ? EINVAL : EACCES;
        return -1;
    };
    hooks::linkat = [](int, const char *, int, const char *) {
        errno = EPERM;
        return -1;
    };
    const Outcome outcome = renameNoReplace(a, b);
    // There is no fixture to clean up here, so the hooks go before the checks, where a failed
    // ASSERT could leave the test early.
    hooks::renameat2 = nullptr;
    hooks::linkat = nullptr;
    EXPECT_EQ(outcome.error, EACCES);
    EXPECT_FALSE(saferename::exists(b));
    QFile f(QString::fromStdString(a));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "alpha");
}

// Where the file system refuses RENAME_NOREPLACE, a step of the fallback fails; the file under
// the new name is never replaced and the moved file stays under its old name only.
struct FallbackCase {
    // Serves both as the test's name and as the text PrintTo writes, so it must be unique and a
    // valid test name.
    const char *label;
    // The faults after the refused flag; each one-time refusal must be hit.
    std::function<std::vector<SyscallFault>(const std::string &b)> faults;
    int error;
    // A bare name, "a" or "b"; the test puts its temporary directory in front before comparing.
    const char *failedPath;
    QByteArray a, b; // what the names hold afterwards
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FallbackCase; otherwise the parameter is printed as raw bytes.
void PrintTo(const FallbackCase &c, std::ostream *out)
{
    *out << c.label;
}

class SafeRenameFallback : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(SafeRenameFallback, KeepsBothNames)
{
    const FallbackCase &c = GetParam();
    QTemporaryDir dir;
    const auto at = [&dir](const char *name) { return (dir.path() + '/' + name).toStdString(); };
    const auto read = [&at](const char *name) {
        QFile f(QString::fromStdString(at(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    writeFile(at("a"), "alpha");
    // Goes first in the list and matches only calls with RENAME_NOREPLACE, which sends each case
    // into the fallback while leaving plain renames to the faults after it.
    SyscallFault noFlag{Syscall::Renameat2, EINVAL};
    noFlag.flags = RENAME_NOREPLACE;
    noFlag.times = 0;
    std::vector<SyscallFault> list{noFlag};
    // The faults are built only now because they need the full path of b, which is not known
    // before the directory exists.
    for (SyscallFault &f : c.faults(at("b")))
        list.push_back(std::move(f));
    SyscallFaults faults(list);
    const Outcome outcome = renameNoReplace(at("a"), at("b"));
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Entries with error 0, such as newcomer, refuse nothing, and those with times 0 are not
        // one-time refusals; neither is counted. For the others a hit proves that the intended
        // step really ran.
        if (list[i].error != 0 && list[i].times == 1) {
            EXPECT_EQ(faults.hits(i), 1u) << "fault " << i;
        }
    }
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_EQ(outcome.failedPath, at(c.failedPath));
    EXPECT_EQ(read("a"), c.a);
    EXPECT_EQ(read("b"), c.b);
    struct stat st {};
    ASSERT_EQ(::lstat(at("a").c_str(), &st), 0);
    // A second link left behind by the link and unlink fallback would make this 2, even if it had
    // a name the test does not read.
    EXPECT_EQ(st.st_nlink, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SafeRenameFallback,
    ::testing::Values(
        // The placeholder is checked again right before the rename onto it: an entry that took
        // its place meanwhile is someone else's and is never replaced.
        FallbackCase{"PlaceholderTakenOverBeforeTheRename",
                     [](const std::string &b) {
                         // Without this the hard link would succeed in the temporary directory and
                         // no placeholder would be made.
                         SyscallFault noLinks{Syscall::Linkat, EPERM};
                         noLinks.times = 0;
                         // Just after the placeholder is made, another file takes its name.
                         SyscallFault late{Syscall::Fstat};
                         // Copies b, since the string passed in is gone by the time the fault
                         // fires.
                         late.before = [b] {
                             ASSERT_EQ(::unlink(b.c_str()), 0);
                             writeFile(b, "late");
                         };
                         return std::vector<SyscallFault>{noLinks, late};
                     },
                     EEXIST, "b", "alpha", "late"},
        // A newcomer that took the placeholder's name and its freed inode number is told apart
        // by its birth time, and left alone.
        FallbackCase{"PlaceholderInodeNumberReused",
                     [](const std::string &) {
                         SyscallFault noLinks{Syscall::Linkat, EPERM};
                         noLinks.times = 0;
                         SyscallFault newcomer{Syscall::Statat, 0, "b"};
                         // The entry is still the placeholder itself; only its reported birth time
                         // moves on by one second, with the mask bit set so that the field counts
                         // as filled in. That is why b is expected to remain, and to be empty.
                         newcomer.alter = [](struct statx &st) {
                             st.stx_mask |= STATX_BTIME;
                             st.stx_btime.tv_sec += 1;
                         };
                         return std::vector<SyscallFault>{noLinks, newcomer};
                     },
                     EEXIST, "b", "alpha", ""},
        // When the rename onto the placeholder fails, only the placeholder goes: an entry
        // that took its name meanwhile stays.
        FallbackCase{"PlaceholderTakenOverBeforeItGoesAgain",
                     [](const std::string &b) {
                         SyscallFault noLinks{Syscall::Linkat, EPERM};
                         noLinks.times = 0;
                         SyscallFault refused{Syscall::Renameat2, EACCES, "b"};
                         refused.before = [b] {
                             // Moved away, not removed: the new file cannot get the
                             // placeholder's inode number.
                             ASSERT_EQ(::rename(b.c_str(), (b + ".placeholder").c_str()), 0);
                             writeFile(b, "late");
                         };
                         return std::vector<SyscallFault>{noLinks, refused};
                     },
                     EACCES, "a", "alpha", "late"},
        // The link and unlink fallback: when the old name cannot be unlinked, the new link
        // goes again.
        FallbackCase{
            "OldNameCannotBeUnlinked",
            [](const std::string &) {
                // Linkat is not refused here, so b first becomes a second link to the file. The
                // fault names only "a", which leaves the removal of b free to succeed and the link
                // count to return to 1.
                return std::vector<SyscallFault>{SyscallFault{Syscall::Unlinkat, EACCES, "a"}};
            },
            EACCES, "a", "alpha", "<missing>"}),
    [](const auto &info) { return std::string(info.param.label); });

// A rename onto another file system fails; it is never turned into a copy.
TEST(SafeRenameCrossDevice, FailsWithoutCopying)
{
    QTemporaryDir here;
    QTemporaryDir there(QStringLiteral("/dev/shm/quillet-XXXXXX"));
    struct stat a {
    }, b{};
    // The order matters: the paths are used only once the second directory is known to exist. With
    // equal device numbers the rename would simply succeed, so the test is skipped instead.
    if (!there.isValid() || ::stat(here.path().toLocal8Bit().constData(), &a) != 0 ||
        ::stat(there.path().toLocal8Bit().constData(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const std::string from = (here.path() + "/a").toStdString();
    const std::string to = (there.path() + "/a").toStdString();
    {
        // The inner block closes the file, and so flushes its buffered content, before the rename.
        QFile f(QString::fromStdString(from));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("alpha");
    }
    // Both calls use the same source, so the first must leave it in place for the second to fail
    // with EXDEV and not ENOENT.
    EXPECT_EQ(renameNoReplace(from, to).error, EXDEV);
    EXPECT_EQ(renameReplace(from, to).error, EXDEV);
    EXPECT_TRUE(saferename::exists(from));
    EXPECT_FALSE(saferename::exists(to));
}

} // namespace
