// quillet-cli over real photos: the note on a row whose date taken fell back to the file's date.
#include "cli/clirunner.h"

#include "incli.h"
#include "knownenvironment.h"

#include "../engine/tagfiles.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 2024-05-06 14:03:09 UTC: every file's modification time here.
constexpr std::time_t modified = 1715004189;

// The process works inside dir while a test runs, so the rows print bare file names.
// XDG_STATE_HOME points at a second scratch directory, which keeps state files out of the
// directory being renamed.
class CliDates : public ::testing::Test {
protected:
    void SetUp() override
    {
        useKnownEnvironment();
        ASSERT_EQ(::setenv("TZ", "UTC", 1), 0);
        // Changing TZ with setenv does not by itself refresh the C library's zone data; tzset
        // does.
        tzset();
        // Taken before the chdir below, as TearDown needs the starting directory to go back to.
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        ASSERT_EQ(::chdir(dir.path("").c_str()), 0);
        ASSERT_EQ(::setenv("XDG_STATE_HOME", state.path("").c_str(), 1), 0);
        photo("a-shot.jpg", "2023:06:01 09:08:07");
        photo("b-plain.jpg", nullptr);
        dir.write("c-notes.txt", "not an image");
        setModified("c-notes.txt");
    }
    void TearDown() override
    {
        // Runs before the TempDir members are destroyed, so the process has left dir by then.
        ASSERT_EQ(::chdir(cwd), 0);
        ::unsetenv("TZ");
        tzset();
    }
    // Writes a JPEG that holds metadata and no picture. A null taken leaves the tag out, which is
    // what makes the row fall back to the file's date.
    void photo(const std::string &name, const char *taken)
    {
        Exiv2::Image::AutoPtr image =
            Exiv2::ImageFactory::create(Exiv2::ImageType::jpeg, dir.path(name));
        if (taken)
            image->exifData()["Exif.Photo.DateTimeOriginal"] = taken;
        image->writeMetadata();
        // Has to follow writeMetadata, since writing the file sets its modification time to now.
        setModified(name);
    }
    void setModified(const std::string &name)
    {
        const struct timespec times[2] = {{modified, 0}, {modified, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, dir.path(name).c_str(), times, 0), 0);
    }

    TempDir dir;
    TempDir state;
    char cwd[4096];
};

// The years tell the sources apart: 2023 can only come from the tag in a-shot.jpg, 2024 only from
// the modification time.
TEST_F(CliDates, theTableNotesAFileDateUsedForADateTaken)
{
    const Result r = cli({"--color=never", "E(%Y)<_>*"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "ok         a-shot.jpg → 2023_a-shot.jpg\n"
              "ok         b-plain.jpg → 2024_b-plain.jpg  (no date taken: file date used)\n"
              "ok         c-notes.txt → 2024_c-notes.txt  (no date taken: file date used)\n");
    // After a conflict's reason, in parentheses of its own; and a file date asked for is no note.
    EXPECT_EQ(cli({"--color=never", "E(%Y)!"}).out,
              "ok         a-shot.jpg → 2023\n"
              "ok         b-plain.jpg → 2024  (no date taken: file date used)\n"
              "conflict   c-notes.txt → 2024  (also the new name of b-plain.jpg)  "
              "(no date taken: file date used)\n");
    EXPECT_EQ(cli({"--color=never", "D(%Y)<_>*", "b-plain.jpg"}).out,
              "ok         b-plain.jpg → 2024_b-plain.jpg\n");
}

TEST_F(CliDates, jsonCarriesTheNote)
{
    const Result r = cli({"--json", "E(%Y)<_>*"});
    EXPECT_EQ(r.status, 0) << r.err;
    const QJsonArray rows =
        QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object()["rows"].toArray();
    // An assertion that stops the test, because the rows are indexed below.
    ASSERT_EQ(rows.size(), 3) << r.out;
    const QJsonObject shot = rows[0].toObject(), plain = rows[1].toObject();
    EXPECT_EQ(shot["old"].toString(), "a-shot.jpg");
    // A row without a note leaves both keys out, rather than carrying them empty.
    EXPECT_FALSE(shot.contains("notes"));
    EXPECT_FALSE(shot.contains("note"));
    EXPECT_EQ(plain["old"].toString(), "b-plain.jpg");
    EXPECT_EQ(plain["status"].toString(), "ok");
    EXPECT_EQ(plain["notes"].toArray(), QJsonArray{"file-date"});
    EXPECT_EQ(plain["note"].toString(), "no date taken: file date used");
}

} // namespace
