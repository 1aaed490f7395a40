/*
 * Checks that presets survive on disk and that a store reacts sensibly to files it cannot parse,
 * read or write. Each fixture test gets its own temporary folder, builds one or more stores on the
 * same path, calls load() first and then changes presets. Results are checked from three sides:
 * the returned Change, a fresh read of the file, and the report lines that the stores hand to a
 * callback. The name rules and the default path are tested without the fixture.
 */
#include "workflow/core/presets.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using Change = PresetStore::Change;

class PresetsTest : public ::testing::Test {
protected:
    // Only the path is composed here; the Kestor folder is not created, so a first save has to
    // make it.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.path() + "/Kestor/Presets.conf";
    }
    // Every store made here appends to the same lines list through the captured fixture, so line
    // counts cover all stores of a test.
    PresetStore store()
    {
        return PresetStore(path, [this](const QString &line) { lines << line; });
    }
    // The file is flushed and closed when f goes out of scope, so a store may load it right after
    // the call.
    void writeFile(const QByteArray &bytes)
    {
        QDir().mkpath(dir.path() + "/Kestor");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // A file that cannot be opened gives empty bytes, the same as an empty file.
    static QByteArray fileBytes(const QString &name)
    {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Reads the file afresh, independent of what a store holds in memory. EXPECT is used because
    // ASSERT macros cannot return from a function with a result.
    QList<Preset> onDisk() const
    {
        const PresetsRead read = readPresets(path);
        EXPECT_EQ(read.status, PresetsRead::Status::Ok);
        return read.presets;
    }

    QTemporaryDir dir;
    QString path;
    QStringList lines;
};

TEST_F(PresetsTest, SaveReplaceRenameRemoveOnDisk)
{
    PresetStore st = store();
    st.load();
    EXPECT_TRUE(st.presets().isEmpty());
    // Texts that INI files and list lines treat specially come back exactly.
    const QString tricky = QStringLiteral("c\"a\"\"b\"|<_>;#x, y = z \\ \u00e9\u4e2d");
    EXPECT_EQ(st.save("Album tracks", "n(1)\"-\"*"), Change::Done);
    EXPECT_EQ(st.save("Photos; by = date, ok", tricky), Change::Done);
    EXPECT_EQ(onDisk(),
              (QList<Preset>{{"Album tracks", "n(1)\"-\"*"}, {"Photos; by = date, ok", tricky}}));

    // Saving under a name that exists replaces its string, in its place.
    EXPECT_EQ(st.save("Album tracks", "a(u)*"), Change::Done);
    EXPECT_EQ(onDisk().at(0), (Preset{"Album tracks", "a(u)*"}));
    EXPECT_EQ(st.controlString("Album tracks"), QString("a(u)*"));
    // Names are case-sensitive, and nullopt keeps "no such preset" apart from an empty control
    // string.
    EXPECT_EQ(st.controlString("album tracks"), std::nullopt);

    // The three refused renames must change nothing: the fourth succeeds only if "Album tracks" is
    // still there, and it keeps position 0.
    EXPECT_EQ(st.rename("Album tracks", "Photos; by = date, ok"), Change::NameTaken);
    EXPECT_EQ(st.rename("Nothing", "Else"), Change::NotFound);
    EXPECT_EQ(st.rename("Album tracks", ""), Change::BadName);
    EXPECT_EQ(st.rename("Album tracks", "Tracks"), Change::Done);
    EXPECT_EQ(onDisk().at(0), (Preset{"Tracks", "a(u)*"}));

    EXPECT_EQ(st.remove("Album tracks"), Change::NotFound);
    EXPECT_EQ(st.remove("Tracks"), Change::Done);
    EXPECT_EQ(onDisk(), (QList<Preset>{{"Photos; by = date, ok", tricky}}));
    EXPECT_EQ(st.presets(), onDisk());
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

TEST(PresetName, Rules)
{
    EXPECT_EQ(checkPresetName("Photos by date"), PresetNameProblem::None);
    EXPECT_EQ(checkPresetName(""), PresetNameProblem::Empty);
    EXPECT_EQ(checkPresetName("two\nlines"), PresetNameProblem::ControlCharacter);
    EXPECT_EQ(checkPresetName("tab\there"), PresetNameProblem::ControlCharacter);
    EXPECT_EQ(checkPresetName(" padded"), PresetNameProblem::Blanks);
    EXPECT_EQ(checkPresetName("padded "), PresetNameProblem::Blanks);
}

TEST_F(PresetsTest, TwoRunningCopiesKeepEachOthersPresets)
{
    PresetStore a = store();
    PresetStore b = store();
    // Both load before any file exists, so neither has the other's preset in memory. The save by b
    // must therefore merge with the file, and a can remove "two" only by looking there again.
    a.load();
    b.load();
    EXPECT_EQ(a.save("one", "1*"), Change::Done);
    EXPECT_EQ(b.save("two", "2*"), Change::Done);
    EXPECT_EQ(onDisk(), (QList<Preset>{{"one", "1*"}, {"two", "2*"}}));
    EXPECT_EQ(a.remove("two"), Change::Done);
    EXPECT_EQ(onDisk(), (QList<Preset>{{"one", "1*"}}));
}

TEST_F(PresetsTest, HandEditedFileKeepsWhatIsUsable)
{
    // Entry 2 has no name, 3 repeats "first" and 4 has no control string, so only 1 and 5 remain.
    // The size claims far more entries than exist; none of this is reported.
    writeFile("[presets]\n"
              "1\\name=first\n1\\control=1*\n"
              "2\\name=\n2\\control=empty name\n"
              "3\\name=first\n3\\control=a second one of that name\n"
              "4\\name=no control\n"
              "5\\name=last\n5\\control=5*\n"
              "size=1000000\n");
    PresetStore st = store();
    st.load();
    EXPECT_EQ(st.presets(), (QList<Preset>{{"first", "1*"}, {"last", "5*"}}));
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(PresetsTest, DamagedFileOneLineAndACopyBeforeReplacing)
{
    // The section header lacks its closing bracket, which makes the whole file count as damaged.
    const QByteArray bytes("[presets\n1\\name=lost?\n1\\control=x*\nsize=1\n");
    writeFile(bytes);
    PresetStore st = store();
    st.load();
    EXPECT_TRUE(st.presets().isEmpty());
    // ASSERT stops the test here, since indexing an empty list next would be invalid.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(path) && lines[0].contains("damaged")) << lines[0].toStdString();

    EXPECT_EQ(st.save("new", "n*"), Change::Done);
    EXPECT_EQ(fileBytes(path + ".damaged"), bytes);
    EXPECT_EQ(onDisk(), (QList<Preset>{{"new", "n*"}}));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].contains(path + ".damaged")) << lines[1].toStdString();
}

// The settings folder cannot be made: this works for root as well.
TEST_F(PresetsTest, UnwritableReportsOnceAndKeepsThePresetInUse)
{
    {
        QFile blocker(dir.path() + "/Kestor"); // a file where the folder belongs
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    PresetStore st = store();
    st.load();
    // A blocked folder counts as having no presets yet, so loading stays silent and only the first
    // failed save reports.
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(st.save("a", "a*"), Change::NotWritten);
    EXPECT_EQ(st.save("b", "b*"), Change::NotWritten);
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains("cannot write") && lines[0].contains(path))
        << lines[0].toStdString();
    EXPECT_EQ(st.presets(), (QList<Preset>{{"a", "a*"}, {"b", "b*"}}));

    ASSERT_TRUE(QFile::remove(dir.path() + "/Kestor"));
    // Once it works, the file gets what was saved meanwhile too.
    EXPECT_EQ(st.save("c", "c*"), Change::Done);
    EXPECT_EQ(onDisk(), (QList<Preset>{{"a", "a*"}, {"b", "b*"}, {"c", "c*"}}));
}

// A file that cannot be read may hold presets: it is not written over.
TEST_F(PresetsTest, UnreadableFileIsNotReplaced)
{
    QDir().mkpath(path); // QSettings cannot read a folder, for root too
    // The file inside shows at the end that the folder was neither removed nor replaced.
    QFile inside(path + "/keep");
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    PresetStore st = store();
    st.load();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("cannot read")) << lines[0].toStdString();
    EXPECT_EQ(st.save("a", "a*"), Change::NotWritten);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].contains("not kept")) << lines[1].toStdString();
    EXPECT_TRUE(QFile::exists(path + "/keep"));
}

// The same for a regular file the system will not let this program read (root reads every
// file, so the read stands in for it).
TEST_F(PresetsTest, UnreadableRegularFileIsNotReplaced)
{
    writeFile("[presets]\n1\\name=kept\n1\\control=au\nsize=1\n");
    const QByteArray before = fileBytes(path);
    // The third argument replaces the store's reader, so the file on disk stays intact and
    // readable for the comparison below.
    PresetStore st(
        path, [this](const QString &line) { lines << line; },
        [](const QString &) {
            return PresetsRead{PresetsRead::Status::Unreadable, {}};
        });
    st.load();
    EXPECT_EQ(st.save("a", "a*"), Change::NotWritten);
    // "kept" is in the file, but the store never got to read it, so there is nothing to remove and
    // no further line.
    EXPECT_EQ(st.remove("kept"), Change::NotFound);
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(st.presets(), (QList<Preset>{{"a", "a*"}})); // in use all the same
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].contains("not kept")) << lines[1].toStdString();
}

TEST(PresetsPath, BesideTheSettings)
{
    QTemporaryDir home;
    // Must be set before the path is asked for; the expected result lies directly under this
    // folder.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    EXPECT_EQ(defaultPresetsPath(), home.path() + "/Kestor/Presets.conf");
}

} // namespace
