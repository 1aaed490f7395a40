// The photo date element over real image files, written here with exiv2's own API.
#include "engine/controlstringengine.h"
#include "engine/phototaken.h"
#include "tagfiles.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// 2024-05-06 14:03:09 UTC: every file's modification time here.
constexpr std::time_t modified = 1715004189;

// An empty member leaves its tag out of the image altogether, so {} makes a picture that carries
// no date.
struct Metadata {
    std::string original, digitized, xmpCreate;
};

// Works on the path alone, so a FIFO or a socket can be stamped without being opened. The call
// itself moves the ctime to the present, and the caching test below relies on that.
void setModified(const std::string &path)
{
    const struct timespec times[2] = {{modified, 0}, {modified, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// The format comes from type and not from the name, so a case may give a JPEG or a PNG any
// extension.
std::string image(const TempDir &dir, const std::string &name, int type, const Metadata &m)
{
    const std::string path = dir.path(name);
    Exiv2::Image::AutoPtr made = Exiv2::ImageFactory::create(type, path);
    if (!m.original.empty())
        made->exifData()["Exif.Photo.DateTimeOriginal"] = m.original;
    if (!m.digitized.empty())
        made->exifData()["Exif.Photo.DateTimeDigitized"] = m.digitized;
    if (!m.xmpCreate.empty())
        made->xmpData()["Xmp.xmp.CreateDate"] = m.xmpCreate;
    made->writeMetadata();
    // Has to come last: writing the metadata changes the modification time.
    setModified(path);
    return path;
}

class PhotoDate : public testing::Test {
protected:
    void SetUp() override
    {
        // Pins the zone so that the expected file dates hold on every machine. At 14:03:09 UTC a
        // zone ten hours ahead is already at 00:03:09 on 7 May, and %F would give 2024-05-07.
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override
    {
        unsetenv("TZ");
        tzset();
    }
    // Hands the engine the last path component as the old name, then the full path. The fixture's
    // one engine serves all calls of a test, so state left by an earlier apply would show in a
    // later one.
    std::string apply(const std::string &control, const std::string &path)
    {
        engine.load(control);
        return engine.apply(path.substr(path.rfind('/') + 1), path, 0);
    }
    TempDir dir;
    ControlStringEngine engine;
};

TEST_F(PhotoDate, readsTheDateTakenInOrderOfPreference)
{
    // The first row holds two dates and expects the original to win; the other rows hold one each.
    // XMP writes its date in another form, 2022-01-02T03:04:05, yet the result has the same shape.
    struct Case {
        const char *what;
        int type;
        Metadata metadata;
        std::string expected;
    } cases[] = {
        {"original",
         Exiv2::ImageType::jpeg,
         {"2023:06:01 09:08:07", "2020:01:01 00:00:00", ""},
         "2023-06-01_09-08-07"},
        {"digitized",
         Exiv2::ImageType::jpeg,
         {"", "2021:02:03 04:05:06", ""},
         "2021-02-03_04-05-06"},
        {"xmpOnly", Exiv2::ImageType::jpeg, {"", "", "2022-01-02T03:04:05"}, "2022-01-02_03-04-05"},
        {"png", Exiv2::ImageType::png, {"2019:12:31 23:59:58", "", ""}, "2019-12-31_23-59-58"},
    };
    for (const Case &c : cases) {
        // The neutral .img extension gives no hint of the format, so the date has to be found by
        // content.
        const std::string path = image(dir, std::string(c.what) + ".img", c.type, c.metadata);
        EXPECT_EQ(apply("E(%F_%T)!", path), c.expected) << c.what;
        EXPECT_FALSE(engine.failed()) << c.what;
        EXPECT_FALSE(engine.usedFileDate()) << c.what;
    }
}

TEST_F(PhotoDate, aFileWithoutOneFallsBackToItsFileDateAndSaysSo)
{
    const std::string none = image(dir, "none.jpg", Exiv2::ImageType::jpeg, {});
    EXPECT_EQ(apply("E(%F)<_>*", none), "2024-05-06_none.jpg");
    EXPECT_TRUE(engine.usedFileDate());
    // A file that is no image at all takes the same fallback as an image without a date, and
    // neither counts as a failure.
    const std::string text = dir.write("notes.txt", "not an image");
    setModified(text);
    EXPECT_EQ(apply("E(%Y)<_>*", text), "2024_notes.txt");
    EXPECT_TRUE(engine.usedFileDate());
    EXPECT_FALSE(engine.failed());
    // The note belongs to the apply that needed it.
    const std::string shot =
        image(dir, "shot.jpg", Exiv2::ImageType::jpeg, {"2023:06:01 09:08:07", "", ""});
    EXPECT_EQ(apply("E(%Y)<_>*", shot), "2023_shot.jpg");
    EXPECT_FALSE(engine.usedFileDate());
}

TEST_F(PhotoDate, aFifoOrASocketIsNeverOpened)
{
    const std::string fifo = dir.path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    setModified(fifo);
    // An open of the FIFO would wait for a writer for ever.
    EXPECT_EQ(apply("E(%F)<_>*", fifo), "2024-05-06_pipe");
    EXPECT_TRUE(engine.usedFileDate());

    const std::string socketPath = dir.path("sock");
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The strict comparison leaves room for a final zero byte, which the zeroed address already
    // holds.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    // The bind creates the socket's entry in the directory, so the modification time can only be
    // set after it.
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    setModified(socketPath);
    EXPECT_EQ(apply("E(%F)<_>*", socketPath), "2024-05-06_sock");
    EXPECT_TRUE(engine.usedFileDate());
    ::close(s);
}

TEST_F(PhotoDate, aChangedFileIsReadAgain)
{
    const std::string path =
        image(dir, "a.jpg", Exiv2::ImageType::jpeg, {"2023:06:01 09:08:07", "", ""});
    EXPECT_EQ(apply("E(%Y)*", path), "2023a.jpg");
    // The rewrite leaves the new modification time in place, unlike the in-place change tested
    // further down.
    Exiv2::Image::AutoPtr again = Exiv2::ImageFactory::open(path);
    again->readMetadata();
    again->exifData()["Exif.Photo.DateTimeOriginal"] = "2011:01:01 00:00:00";
    again->writeMetadata();
    EXPECT_EQ(apply("E(%Y)*", path), "2011a.jpg");
}

// Overwrites the bytes of one text in the file in place: the same inode and size.
void overwriteInPlace(const std::string &path, const std::string &from, const std::string &to)
{
    // Texts of different length would change the layout or leave old bytes behind. Only the first
    // occurrence is replaced.
    ASSERT_EQ(from.size(), to.size());
    std::string bytes;
    {
        // The block closes the input stream before the file is opened for writing.
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos);
    // Opened without O_TRUNC and written at an offset, so the bytes around the text stay as they
    // were.
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, to.data(), to.size(), off_t(at)), ssize_t(to.size()));
    ::close(fd);
}

TEST_F(PhotoDate, aFileIsReadOncePerApplyAndKeptUntilItsStatusChanges)
{
    const std::string path =
        image(dir, "kept.jpg", Exiv2::ImageType::jpeg, {"2023:06:01 09:08:07", "", ""});
    // Only differences between two snapshots are compared, as other tests in the same process may
    // have moved the counters already.
    const phototaken::Reads before = phototaken::reads();
    EXPECT_EQ(apply("E(%Y)<->E(%m)<->E(%d)<_>*", path), "2023-06-01_kept.jpg");
    phototaken::Reads now = phototaken::reads();
    EXPECT_EQ(now.asked - before.asked, 1u) << "three elements, one look";
    EXPECT_EQ(now.opened - before.opened, 1u);

    EXPECT_EQ(apply("E(%Y)*", path), "2023kept.jpg");
    EXPECT_EQ(phototaken::reads().opened, now.opened) << "an unchanged file is not opened again";

    // A new date in place, the old modification time put back: only the ctime tells.
    struct stat was {};
    ASSERT_EQ(::stat(path.c_str(), &was), 0);
    overwriteInPlace(path, "2023:06:01 09:08:07", "2011:01:01 00:00:00");
    setModified(path);
    struct stat is {};
    ASSERT_EQ(::stat(path.c_str(), &is), 0);
    // These checks prove the premise: inode, size and modification time all match, so a cache that
    // compared only those would still answer 2023.
    ASSERT_EQ(is.st_ino, was.st_ino);
    ASSERT_EQ(is.st_size, was.st_size);
    ASSERT_EQ(is.st_mtim.tv_sec, was.st_mtim.tv_sec);
    ASSERT_EQ(is.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
    // A fresh snapshot, so that the difference below covers just the one apply that follows.
    now = phototaken::reads();
    EXPECT_EQ(apply("E(%Y)*", path), "2011kept.jpg");
    EXPECT_EQ(phototaken::reads().opened - now.opened, 1u);
}

TEST_F(PhotoDate, aMissingFileWritesNothing)
{
    // With no file there is no file date to fall back on either: the element inserts nothing, the
    // rest of the command still runs, and the fallback is not reported.
    EXPECT_EQ(apply("E(%F)<_>*", dir.path("gone.jpg")), "_gone.jpg");
    EXPECT_FALSE(engine.failed());
    EXPECT_FALSE(engine.usedFileDate());
}

} // namespace
