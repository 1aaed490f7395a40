/*
 * Checks the rules for the control string history and the settings file's behaviour: round trips,
 * damaged or unusable content, files or folders that cannot be read or written, and the default
 * location. The pure history functions are tested on lists alone. The file tests share a fixture
 * with a fresh temporary folder, a settings path inside it and a list that collects the problem
 * lines a store reports, so they can check both what was saved and how often the user was told.
 * Results are mostly read back with readUserSettings, apart from the store's own copy in memory.
 */
#include "workflow/core/usersettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList numbered(int from, int to) // from > to counts down, as the newest-first history
{
    QStringList out;
    // Both ends are included and the direction is chosen from the arguments: numbered(50, 1) gives
    // 50 strings from n(50) down to n(1), and equal ends give one string.
    for (int i = from; from > to ? i >= to : i <= to; from > to ? --i : ++i)
        out << QStringLiteral("n(%1)<_>*").arg(i);
    return out;
}

// --- history rules ------------------------------------------------------------------------

struct HistoryCase {
    const char *what;
    QStringList before;
    QString added;
    QStringList after;
};

class HistoryTest : public ::testing::TestWithParam<HistoryCase> {};

TEST_P(HistoryTest, Entry)
{
    const HistoryCase &c = GetParam();
    EXPECT_EQ(withHistoryEntry(c.before, c.added), c.after) << c.what;
}

// The two full cases start from 50 strings, n(50) to n(1). A new string pushes out n(1), leaving
// itself plus n(50) to n(2). Adding n(1) again removes its old place first, so the count stays 50
// and nothing else is lost.
INSTANTIATE_TEST_SUITE_P(
    Rules, HistoryTest,
    ::testing::Values(HistoryCase{"first entry", {}, "B*", {"B*"}},
                      HistoryCase{"newest stands first", {"a", "b"}, "c", {"c", "a", "b"}},
                      HistoryCase{
                          "an equal older entry moves up", {"a", "b", "c"}, "c", {"c", "a", "b"}},
                      HistoryCase{"already newest", {"a", "b"}, "a", {"a", "b"}},
                      HistoryCase{"case makes strings differ", {"a"}, "A", {"A", "a"}},
                      HistoryCase{"blanks make strings differ", {"a"}, "a ", {"a ", "a"}},
                      HistoryCase{"the empty string is not kept", {"a"}, "", {"a"}},
                      HistoryCase{"full: the oldest drops", numbered(50, 1), "new",
                                  QStringList{"new"} + numbered(50, 2)},
                      HistoryCase{"full: an equal entry moves, none drops", numbered(50, 1),
                                  "n(1)<_>*", QStringList{"n(1)<_>*"} + numbered(50, 2)}));

TEST(TidyHistory, KeepsNewestPlaceDropsEmptiesAndCaps)
{
    // The first occurrence wins because the list is newest first: the later a and b are dropped,
    // and so is the empty string between them.
    EXPECT_EQ(tidyHistory({"a", "", "b", "a", "c", "b"}), (QStringList{"a", "b", "c"}));
    // 60 down to 11 is 50 strings, so the cap cuts the ten oldest.
    EXPECT_EQ(tidyHistory(numbered(60, 1)), numbered(60, 11));
    // Duplicates do not use up room: 50 different strings are kept after them.
    EXPECT_EQ(tidyHistory(QStringList(10, "x") + numbered(60, 1)),
              QStringList{"x"} + numbered(60, 12));
}

// --- the file -----------------------------------------------------------------------------

class SettingsFileTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body. The parent folder of path is
    // deliberately not created, so tests start without it and the first write has to make it.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.path() + "/Kestor/Quillet.conf";
    }
    // Stores made here report into the same list, so line counts cover the whole test. The
    // callback holds this, so a store must not outlive the fixture.
    UserSettingsStore store()
    {
        return UserSettingsStore(path, [this](const QString &line) { lines << line; });
    }
    // Puts raw bytes in place without going through the settings code. The file is closed, and so
    // flushed, when f goes out of scope, before a test reads it.
    void writeFile(const QByteArray &bytes)
    {
        QDir().mkpath(dir.path() + "/Kestor");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // An unopenable file gives empty bytes, just like an empty one, so a comparison is only
    // telling when the expected bytes are not empty.
    QByteArray fileBytes(const QString &name) const
    {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString path;
    QStringList lines;
};

TEST_F(SettingsFileTest, RoundTripKeepsEveryValueExactly)
{
    UserSettings s;
    // Texts that INI files and QSettings treat specially, a non-UTF-8 directory.
    s.history = {"c-\"_\"-\" \"|awl|n(1)< - >*",
                 "@Variant(x)",
                 "a,b",
                 " blank first",
                 "last blank ",
                 "back\\slash",
                 "ü;#=[x]",
                 "line\nfeed",
                 "<\xc3\xa9t\xc3\xa9>*"};
    s.recursive = true;
    s.showUnselected = true;
    s.warnLongNames = true;
    // The bytes e9 and ff are not valid UTF-8 here. A detour through QString would replace them,
    // which is why the directory is held and compared as bytes.
    s.lastDirectory = QByteArray("/tmp/caf\xe9 \xff/music/");
    s.concatenate = false;
    s.sort = {SortKey::DateTaken, true};
    s.numberPerDirectory = true;
    // An empty string means the write succeeded; otherwise the returned text would appear in the
    // failure message.
    ASSERT_EQ(writeUserSettings(path, s), QString());

    const UserSettingsRead read = readUserSettings(path);
    EXPECT_EQ(read.status, UserSettingsRead::Status::Ok);
    EXPECT_TRUE(read.unusable.isEmpty()) << read.unusable.join(' ').toStdString();
    EXPECT_EQ(read.settings.history, s.history);
    EXPECT_EQ(read.settings.lastDirectory, s.lastDirectory);
    EXPECT_TRUE(read.settings == s);
}

// The history and the last directory are the user's own, also in a file made open to others.
TEST_F(SettingsFileTest, TheFileIsTheUsersOnly)
{
    // With this mask an ordinarily created file would typically come out as 0644, so the 0600
    // expected below has to come from the writing code and not from a strict mask in the test
    // environment.
    const mode_t saved = ::umask(022);
    // Masks off the file type and keeps the permission bits. A failed stat gives 0, which cannot
    // pass for 0600.
    const auto mode = [this] {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    };
    UserSettingsStore st = store();
    ASSERT_TRUE(st.addControlString("first"));
    EXPECT_EQ(mode(), 0600u);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    ASSERT_TRUE(st.addControlString("second"));
    EXPECT_EQ(mode(), 0600u);
    EXPECT_EQ(readUserSettings(path).settings.history, (QStringList{"second", "first"}));
    ::umask(saved);
}

TEST_F(SettingsFileTest, NoFileYetGivesDefaultsQuietly)
{
    UserSettingsStore st = store();
    st.load();
    EXPECT_TRUE(st.settings() == UserSettings());
    EXPECT_TRUE(UserSettings().concatenate);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_FALSE(QFile::exists(path)); // reading makes no file
}

TEST_F(SettingsFileTest, SixtyRunsKeepFiftyNewestFirst)
{
    {
        // The inner scope ends this store before the next one loads, so the 50 strings checked
        // below come from the file and not from its memory.
        UserSettingsStore st = store();
        st.load();
        for (int i = 1; i <= 60; ++i)
            ASSERT_TRUE(st.addControlString(QStringLiteral("n(%1)<_>*").arg(i)));
    }
    UserSettingsStore again = store();
    again.load();
    EXPECT_EQ(again.settings().history, numbered(60, 11));
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(SettingsFileTest, ARepeatedStringIsStoredOnceAtItsNewerPlace)
{
    UserSettingsStore st = store();
    // The list grows to c, b, a; the second a makes it a, c, b; the empty string changes nothing;
    // the second b gives b, a, c.
    for (const char *run : {"a", "b", "c", "a", "", "b"})
        st.addControlString(QString::fromLatin1(run));
    EXPECT_EQ(readUserSettings(path).settings.history, (QStringList{"b", "a", "c"}));
}

TEST_F(SettingsFileTest, ClearHistoryKeepsTheOtherValues)
{
    UserSettingsStore st = store();
    st.addControlString("a");
    st.change([](UserSettings &s) { s.recursive = true; });
    ASSERT_TRUE(st.clearHistory());
    const UserSettings read = readUserSettings(path).settings;
    EXPECT_TRUE(read.history.isEmpty());
    EXPECT_TRUE(read.recursive);
    EXPECT_TRUE(st.settings().history.isEmpty());
}

// Both stores load before either one writes, so their copies in memory are out of date by the time
// they save. Writing such a copy as it stands would lose x or the recursive flag; each change must
// be applied to what the file holds at that moment.
TEST_F(SettingsFileTest, TwoRunningCopiesKeepEachOthersChanges)
{
    UserSettingsStore first = store();
    UserSettingsStore second = store();
    first.load();
    second.load();
    first.addControlString("x");
    second.addControlString("y");
    first.change([](UserSettings &s) { s.recursive = true; });
    second.change([](UserSettings &s) { s.concatenate = false; });

    const UserSettings read = readUserSettings(path).settings;
    EXPECT_EQ(read.history, (QStringList{"y", "x"}));
    EXPECT_TRUE(read.recursive);
    EXPECT_FALSE(read.concatenate);
}

struct DamagedCase {
    const char *what;
    QByteArray bytes;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from the fixture.
class DamagedFileTest : public SettingsFileTest,
                        public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedFileTest, DefaultsOneLineAndACopyBeforeReplacing)
{
    const QByteArray bytes = GetParam().bytes;
    writeFile(bytes);
    UserSettingsStore st = store();
    st.load();
    EXPECT_TRUE(st.settings() == UserSettings());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(path) && lines[0].contains("damaged")) << lines[0].toStdString();

    // The next change replaces the file, after keeping what was in it.
    ASSERT_TRUE(st.change([](UserSettings &s) { s.warnLongNames = true; }));
    // The copy must match byte for byte, so content that could not be parsed can still be
    // recovered by hand.
    EXPECT_EQ(fileBytes(path + ".damaged"), bytes);
    const UserSettingsRead read = readUserSettings(path);
    EXPECT_EQ(read.status, UserSettingsRead::Status::Ok);
    EXPECT_TRUE(read.settings.warnLongNames);
    EXPECT_FALSE(read.settings.recursive);
}

// The binary case passes its length, 11, because the data contains zero bytes and would otherwise
// end at the first one. Its literal is split after 7f, since the E that follows is a hex digit and
// would be taken into the escape.
INSTANTIATE_TEST_SUITE_P(
    Damaged, DamagedFileTest,
    ::testing::Values(DamagedCase{"binary", QByteArray("\x7f"
                                                       "ELF\x02\x01\x01\x00\x00\xff\xfe",
                                                       11)},
                      DamagedCase{"unclosed section", "[General\nrecursive=true\n"},
                      DamagedCase{"no key", "recursive true\nhistory\n"}),
    [](const auto &info) {
        // GoogleTest does not accept blanks in parameter names, so "no key" becomes no_key.
        std::string name = info.param.what;
        for (char &c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

TEST_F(SettingsFileTest, UnusableValuesFallBackOneByOne)
{
    // Good and bad values are mixed on purpose. QSettings reads the unquoted comma in entry 2 as a
    // list and @Point as a point, so neither has the expected type. The size claims a million
    // entries while three exist, and must not yield empty ones.
    writeFile("[General]\n"
              "recursive=banana\n"
              "showUnselected=true\n"
              "warnLongNames=@Point(1 2)\n"
              "lastDirectory=/typed/by hand\n"
              "sortBy=shoe size\n"
              "sortReverse=true\n"
              "numberPerDirectory=maybe\n"
              "[history]\n"
              "1\\text=first\n"
              "2\\text=a, list\n"
              "3\\text=third\n"
              "size=1000000\n");
    UserSettingsStore st = store();
    st.load();
    const UserSettings &s = st.settings();
    EXPECT_FALSE(s.recursive);
    EXPECT_TRUE(s.showUnselected);
    EXPECT_FALSE(s.warnLongNames);
    EXPECT_EQ(s.lastDirectory, QByteArray("/typed/by hand"));
    EXPECT_EQ(s.history, (QStringList{"first", "third"}));
    // The key and the direction are judged separately: the unknown key falls back to Name while
    // the reverse flag is kept.
    EXPECT_EQ(s.sort, (SortOrder{SortKey::Name, true}));
    EXPECT_FALSE(s.numberPerDirectory);
    // Five unusable values still make one line, which names each of them; the history entry is
    // named by its number in the file, counted from one.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("recursive") && lines[0].contains("warnLongNames") &&
                lines[0].contains("history/2") && lines[0].contains("sortBy") &&
                lines[0].contains("numberPerDirectory"))
        << lines[0].toStdString();
}

TEST_F(SettingsFileTest, AFolderWhereTheFileShouldBe)
{
    // Makes a folder at the file's own path, so reading and writing both fail whatever the
    // permissions are.
    QDir().mkpath(path);
    UserSettingsStore st = store();
    st.load();
    EXPECT_TRUE(st.settings() == UserSettings());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("cannot read")) << lines[0].toStdString();

    EXPECT_FALSE(st.change([](UserSettings &s) { s.recursive = true; }));
    // The read problem reported earlier does not silence the write problem; each gets its own
    // line.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].contains("cannot write") && lines[1].contains("it is a folder"))
        << lines[1].toStdString();
    EXPECT_TRUE(st.settings().recursive); // in use all the same
}

// The settings folder cannot be made: this works for root as well.
TEST_F(SettingsFileTest, UnwritableReportsOnceUntilItWorksAgain)
{
    {
        QFile blocker(dir.path() + "/Kestor"); // a file where the folder belongs
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    UserSettingsStore st = store();
    st.load();
    // A path that cannot exist yet counts as no file, so loading stays quiet and the first line
    // comes from a failed write.
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_FALSE(st.addControlString("a"));
    EXPECT_FALSE(st.addControlString("b"));
    EXPECT_FALSE(st.change([](UserSettings &s) { s.recursive = true; }));
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains("cannot write") && lines[0].contains(path))
        << lines[0].toStdString();
    EXPECT_EQ(st.settings().history, (QStringList{"b", "a"}));

    // With the blocker gone, the next write creates the folder and also saves a and b, which until
    // now were held in memory only.
    ASSERT_TRUE(QFile::remove(dir.path() + "/Kestor"));
    EXPECT_TRUE(st.addControlString("c"));
    EXPECT_EQ(readUserSettings(path).settings.history, (QStringList{"c", "b", "a"}));
    EXPECT_EQ(lines.size(), 1);
}

TEST_F(SettingsFileTest, ReadOnlyFolderIsReadButNotWritten)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    UserSettings s;
    s.history = {"kept"};
    s.recursive = true;
    ASSERT_EQ(writeUserSettings(path, s), QString());
    const QString folder = dir.path() + "/Kestor";
    // Read and enter without write: the existing file can still be opened, but no new file can be
    // created beside it.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const QByteArray before = fileBytes(path);

    UserSettingsStore st = store();
    st.load();
    EXPECT_TRUE(st.settings() == s);
    EXPECT_FALSE(st.addControlString("new"));
    EXPECT_FALSE(st.change([](UserSettings &v) { v.recursive = false; }));
    EXPECT_EQ(fileBytes(path), before);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("read-only")) << lines[0].toStdString();
    // The failed writes left nothing behind that later reads of this process would trip on.
    const UserSettingsRead read = readUserSettings(path);
    EXPECT_EQ(read.status, UserSettingsRead::Status::Ok);
    EXPECT_TRUE(read.settings == s);
    // Gives the write permission back, without which QTemporaryDir could not delete the file
    // inside the folder.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(SettingsFileTest, UnreadableFileGivesDefaults)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads unreadable files";
    // Written by hand: a file this process parsed before would be read from QSettings' cache.
    writeFile("[General]\nrecursive=true\n");
    ASSERT_TRUE(QFile::setPermissions(path, QFile::WriteOwner));
    UserSettingsStore st = store();
    st.load();
    EXPECT_TRUE(st.settings() == UserSettings());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("cannot read")) << lines[0].toStdString();
}

TEST_F(SettingsFileTest, ProblemsGoToStandardErrorByDefault)
{
    writeFile("[General\n");
    // Built without a callback, unlike the fixture's stores, so the report takes the default
    // route. The load must run between starting and ending the capture.
    UserSettingsStore st(path);
    testing::internal::CaptureStderr();
    st.load();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Quillet: the settings file " + path.toStdString() +
                       " is damaged; the defaults are used\n");
}

// --- where ---------------------------------------------------------------------------------

class EnvironmentVariable {
public:
    // Remembers a variable on construction and puts it back on destruction, so a test may change
    // it freely even if it stops early. The name is kept as a pointer and must outlive the object,
    // as a literal does.
    explicit EnvironmentVariable(const char *name)
        : name(name), had(qEnvironmentVariableIsSet(name))
    {
        before = qgetenv(name);
    }
    ~EnvironmentVariable()
    {
        if (had)
            qputenv(name, before);
        else
            qunsetenv(name);
    }

private:
    const char *name;
    // Tells an unset variable from one set to an empty value; qgetenv returns empty bytes for
    // both, and they must be restored differently.
    bool had;
    QByteArray before;
};

TEST(DefaultPath, ConfigFolderOfTheUser)
{
    EnvironmentVariable home("HOME");
    EnvironmentVariable config("XDG_CONFIG_HOME");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("HOME", QFile::encodeName(dir.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + "/conf"));
    EXPECT_EQ(defaultUserSettingsPath(), dir.path() + "/conf/Kestor/Quillet.conf");
    // Unset, not emptied, while HOME still points into the temporary folder, so the fallback to
    // .config below it can be checked without touching the real user's folders.
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(defaultUserSettingsPath(), dir.path() + "/.config/Kestor/Quillet.conf");
}

} // namespace
