/*
 * Exercises the tag elements of control strings from the engine down to files on disk. A fake
 * source first fixes when the engine asks for a tag and what it does with each kind of answer.
 * Generated audio files in several formats then go through the real reader, including renamed,
 * long and truncated ones. The last groups cover rereading after a change and directory entries
 * that are not regular files, which must be turned away without being opened. Results follow one
 * scheme throughout: 1 for a tag, -2 for none, -1 for a file that cannot be opened.
 */
#include "audiofiles.h"
#include "engine/controlstringengine.h"
#include "engine/filetagsource.h"
#include "engine/mp3tag.h"
#include "engine/phototaken.h"
#include "tagfiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <iterator>
#include <map>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

const std::string none(ControlStringEngine::noResult);

// Tags by path, counting every question.
class FakeTagSource : public TagSource {
public:
    // The default stands for a file without a tag, the same answer an unlisted path gets.
    struct Answer {
        int result = -2;
        TagFields fields;
    };
    std::map<std::string, Answer> answers;
    std::vector<std::string> asked;

    int read(const std::string &path, TagFields &fields) override
    {
        // Recorded before the lookup, so questions about unlisted paths count too.
        asked.push_back(path);
        const auto it = answers.find(path);
        if (it == answers.end())
            return -2;
        // Fields are filled in even for a negative result; the engine has to go by the result
        // alone.
        fields = it->second.fields;
        return it->second.result;
    }
};

// Offers a fully tagged path, one with only a title, and one that cannot be opened. A path outside
// the map, such as /m/plain, acts as a file without a tag.
class EngineWithFakeTags : public testing::Test {
protected:
    EngineWithFakeTags()
    {
        TagFields song;
        song.artist = "Ärzte";
        song.title = "Ein Titel von weit mehr als dreißig Zeichen – 東京";
        song.album = "Album";
        song.year = "2001";
        song.comment = "Kommentar";
        song.track = 7;
        tags.answers["/m/song"] = {1, song};
        TagFields other;
        other.title = "Other";
        tags.answers["/m/other"] = {1, other};
        tags.answers["/m/locked"] = {-1, {}};
    }
    // Declared before the engine, which is built with it, so the source exists first and is
    // destroyed last.
    FakeTagSource tags;
    ControlStringEngine engine{tags};
};

TEST_F(EngineWithFakeTags, readsATagOncePerApplyWhateverTheElements)
{
    // Each command after a | works on the result of the one before. The first turns x into
    // artist-title-7x, the second puts the album in front, and the third, written in reverse,
    // appends the artist. Three commands with five tag elements still make a single question.
    engine.load("Ta<->Tt<->Tn*|Tl*|*aT");
    EXPECT_EQ(engine.apply("x", "/m/song", 0),
              "AlbumÄrzte-Ein Titel von weit mehr als dreißig Zeichen – 東京-7xÄrzte");
    EXPECT_EQ(tags.asked, std::vector<std::string>{"/m/song"});

    // Every apply asks afresh, for its own file: nothing is kept from the one before.
    EXPECT_EQ(engine.apply("x", "/m/other", 1), "-Other-0x");
    // The first 11 bytes are compared: 5 for Album and 6 for Ärzte, whose Ä takes two bytes in
    // UTF-8.
    EXPECT_EQ(engine.apply("x", "/m/song", 2).substr(0, 11), "AlbumÄrzte");
    EXPECT_EQ(engine.apply("x", "/m/plain", 3), "--x") << "a file without tag after a tagged one";
    EXPECT_EQ(tags.asked, (std::vector<std::string>{"/m/song", "/m/other", "/m/song", "/m/plain"}));
}

TEST_F(EngineWithFakeTags, asksNothingWithoutATagElement)
{
    engine.load("n<_>*|c-'a'-'b'|awu");
    engine.apply("a", "/m/song", 0);
    EXPECT_TRUE(tags.asked.empty());

    // A tag element never reached reads nothing either.
    engine.load("+++Tt*");
    // The name has two characters for three + elements, so the command ends without a result
    // before Tt gets its turn.
    EXPECT_EQ(engine.apply("ab", "/m/song", 0), none);
    EXPECT_TRUE(tags.asked.empty());
}

TEST_F(EngineWithFakeTags, aReversedCommandWritesTheFieldForward)
{
    // The element's letters are turned round with the command, tT for Tt, but the inserted title
    // must keep its character order, multi-byte characters included.
    engine.load("*<_>tT");
    EXPECT_EQ(engine.apply("name", "/m/song", 0),
              "name_Ein Titel von weit mehr als dreißig Zeichen – 東京");
}

struct UnreadRow {
    const char *label;
    const char *path;
};

// Adds a parameter to the existing fixture, so both rows run against the same fake answers.
class EngineWithoutTag : public EngineWithFakeTags,
                         public testing::WithParamInterface<UnreadRow> {};

// Nothing is inserted and the field letter is not looked at, as for a file without a trailer.
TEST_P(EngineWithoutTag, insertsNothing)
{
    // q names no field. It passes here because the letter is judged only once a tag has been read;
    // the next test shows the same letter failing on a tagged file.
    engine.load("Ta<_>Tn<_>Tq*");
    EXPECT_EQ(engine.apply("name", GetParam().path, 0), "__name");
    EXPECT_FALSE(engine.failed());
}

INSTANTIATE_TEST_SUITE_P(Files, EngineWithoutTag,
                         testing::Values(UnreadRow{"noTag", "/m/plain"},
                                         UnreadRow{"cannotOpen", "/m/locked"}),
                         [](const auto &info) { return std::string(info.param.label); });

TEST_F(EngineWithFakeTags, anUnknownLetterFailsOnATaggedFile)
{
    engine.load("Tq*");
    EXPECT_EQ(engine.apply("name", "/m/song", 0), none);
    EXPECT_TRUE(engine.failed());
}

// --- Real files ------------------------------------------------------------------------------

const audio::Fields fullTag = {
    {"ARTIST", "Ärzte & Co"}, {"TITLE", "A title of more than thirty characters – 東京  "},
    {"ALBUM", "Album"},       {"DATE", "2001-05-06"},
    {"COMMENT", "Kommentar"}, {"TRACKNUMBER", "7/12"},
};
// The separators make an empty or misplaced field visible. The closing ! leaves the old name out
// of the result, where * would add it.
const std::string everyField = "Ta<;>Tt<;>Tl<;>Ty<;>Tc<;>Tn!";
// Differs from the tag as written in three places: the title loses its trailing blanks, the date
// 2001-05-06 is reduced to its year, and track 7/12 to 7.
const std::string fullTagFields =
    "Ärzte & Co;A title of more than thirty characters – 東京;Album;2001;Kommentar;7";

// Selects the helper that writes the tag. MP3 needs the choice because it can carry several kinds;
// the other formats go through the general one.
enum class Tagging { taglib, id3v23, id3v24, ape };

struct FileRow {
    const char *label;
    audio::Format format;
    Tagging tagging;
    std::string name;
    std::string renameTo = {}; // the tagged file's final name, when it differs
    std::uint32_t tenths = 1;  // how long the tone lasts
};

// GoogleTest finds this overload by the argument's type and prints the label instead of the raw
// bytes of the row.
void PrintTo(const FileRow &row, std::ostream *os)
{
    *os << row.label;
}

// Builds the file a row describes and applies control strings to it. Each test makes its own file
// in its own directory, so rows may share names such as a.mp3.
class TaggedFileTest : public testing::TestWithParam<FileRow> {
protected:
    // The file of the row, tagged with fields (none: left as the encoder wrote it).
    std::string make(const FileRow &row, const audio::Fields &fields)
    {
        const std::string path = dir.path(row.name);
        if (!audio::makeFile(row.format, path, row.tenths)) {
            // A fatal ASSERT needs a void function, so the failure is recorded and the path
            // returned; the caller's own check then runs on whatever is there.
            ADD_FAILURE() << "could not make " << path;
            return path;
        }
        if (!fields.empty()) {
            bool tagged = false;
            switch (row.tagging) {
            case Tagging::taglib:
                tagged = audio::tagFile(path, fields);
                break;
            case Tagging::id3v23:
                tagged = audio::tagMp3(path, audio::Mp3Kind::id3v23, fields);
                break;
            case Tagging::id3v24:
                tagged = audio::tagMp3(path, audio::Mp3Kind::id3v24, fields);
                break;
            case Tagging::ape:
                tagged = audio::tagMp3(path, audio::Mp3Kind::ape, fields);
                break;
            }
            EXPECT_TRUE(tagged) << "TagLib could not tag " << path;
        }
        if (row.renameTo.empty())
            return path;
        // Renamed only after tagging, so the encoder and the tagger see the name that fits the
        // format and only the engine meets the misleading one.
        const std::string moved = dir.path(row.renameTo);
        std::filesystem::rename(path, moved);
        return moved;
    }
    std::string apply(const std::string &control, const std::string &path)
    {
        engine.load(control);
        // Anything printed to stderr during the apply fails the test, so reading must be silent as
        // well as correct.
        testing::internal::CaptureStderr();
        std::string out = engine.apply("name", path, 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        return out;
    }
    TempDir dir;
    ControlStringEngine engine;
};

TEST_P(TaggedFileTest, readsEveryField)
{
    // A missing encoder fails the test rather than skipping it, so a format cannot go untested
    // unnoticed.
    if (const std::string why = audio::missingTool(GetParam().format); !why.empty())
        FAIL() << why;
    const std::string path = make(GetParam(), fullTag);
    EXPECT_EQ(apply(everyField, path), fullTagFields);
    EXPECT_FALSE(engine.failed());
}

TEST_P(TaggedFileTest, aFileWithoutTagInsertsNothing)
{
    if (const std::string why = audio::missingTool(GetParam().format); !why.empty())
        FAIL() << why;
    const std::string path = make(GetParam(), {});
    // The encoders' own ENCODER comments are no fields of ours: still no tag, letter unread.
    EXPECT_EQ(apply("Ta<_>Tn<_>Tq*", path), "__name");
    EXPECT_FALSE(engine.failed());
}

TEST_P(TaggedFileTest, keepsASlashForTheNewNameCheckToRefuse)
{
    if (const std::string why = audio::missingTool(GetParam().format); !why.empty())
        FAIL() << why;
    const std::string path = make(GetParam(), {{"TITLE", "AC/DC"}});
    // The engine passes the slash through unchanged; replacing or dropping it here would hide it
    // from the later check.
    EXPECT_EQ(apply("Tt<.x>!", path), "AC/DC.x");
}

// The label becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, TaggedFileTest,
    testing::Values(
        FileRow{"id3v23", audio::Format::mp3, Tagging::id3v23, "a.mp3"},
        FileRow{"id3v24", audio::Format::mp3, Tagging::id3v24, "a.mp3"},
        FileRow{"apeInMp3", audio::Format::mp3, Tagging::ape, "a.mp3"},
        FileRow{"flac", audio::Format::flac, Tagging::taglib, "a.flac"},
        FileRow{"oggVorbis", audio::Format::vorbis, Tagging::taglib, "a.ogg"},
        FileRow{"opus", audio::Format::opus, Tagging::taglib, "a.opus"},
        FileRow{"m4a", audio::Format::m4a, Tagging::taglib, "a.m4a"},
        // Found by content where the name does not tell.
        FileRow{"opusNamedOgg", audio::Format::opus, Tagging::taglib, "a.opus", "a.ogg"},
        FileRow{"flacWithoutExtension", audio::Format::flac, Tagging::taglib, "a.flac", "a"},
        FileRow{"m4aNamedMp4", audio::Format::m4a, Tagging::taglib, "a.m4a", "Song.MP4"},
        // Tags and ends of the file far apart, as in a real song.
        FileRow{"longId3v24", audio::Format::mp3, Tagging::id3v24, "a.mp3", "", 40},
        FileRow{"longApeInMp3", audio::Format::mp3, Tagging::ape, "a.mp3", "", 40},
        FileRow{"longFlac", audio::Format::flac, Tagging::taglib, "a.flac", "", 40},
        FileRow{"longOgg", audio::Format::vorbis, Tagging::taglib, "a.ogg", "", 40}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_P(TaggedFileTest, aFieldOfAnyLengthComesWhole)
{
    if (const std::string why = audio::missingTool(GetParam().format); !why.empty())
        FAIL() << why;
    // The running number makes each piece different, so a lost, repeated or swapped block shows.
    // The closing word shows that the last bytes arrived, and the umlauts make characters of more
    // than one byte fall at many offsets.
    std::string comment;
    for (int k = 0; comment.size() < 50000; ++k)
        comment += std::to_string(k) + " Grüße ";
    comment += "end";
    const std::string path = make(GetParam(), {{"TITLE", "t"}, {"COMMENT", comment}});
    EXPECT_EQ(apply("Tc!", path), comment);
}

// Cut short anywhere, a file gives its tag or none: no failure, no message, no stray read.
TEST_P(TaggedFileTest, aDamagedFileGivesItsTagOrNone)
{
    if (const std::string why = audio::missingTool(GetParam().format); !why.empty())
        FAIL() << why;
    const std::string path = make(GetParam(), {{"TITLE", "Song"}});
    std::ifstream in(path, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), {});
    // The short lengths cut within the first bytes of the file, half the size cuts through the
    // middle, and one byte less than the whole damages just the end.
    for (const std::size_t length :
         {std::size_t(4), std::size_t(40), std::size_t(200), whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE(length);
        const std::string cut = dir.write("cut-" + std::filesystem::path(path).filename().string(),
                                          whole.substr(0, length));
        // The unknown letter q shows which case occurred: a tag that was read makes the command
        // fail, while no tag gives _name.
        const std::string out = apply("Tt<_>Tq*", cut);
        EXPECT_TRUE(out == "_name" || out == none) << out;
        EXPECT_EQ(engine.failed(), out == none) << "only a tag that was read fails on q";
    }
}

// TagLib writes no version 2.2, so the tag is put together here, with Latin-1 text.
TEST(Id3v22Test, readsTheThreeLetterFrames)
{
    if (const std::string why = audio::missingTool(audio::Format::mp3); !why.empty())
        FAIL() << why;
    TempDir dir;
    const std::string encoded = dir.path("tone.mp3");
    ASSERT_TRUE(audio::makeFile(audio::Format::mp3, encoded));
    std::ifstream in(encoded, std::ios::binary);
    const std::string tone((std::istreambuf_iterator<char>(in)), {});
    // The tag goes in front of the audio, where ID3v2 readers look for it. Its text is Latin-1, so
    // the byte E9 has to come back as a two-byte é.
    const std::string path =
        dir.write("v22.mp3", audio::id3v22({{"ARTIST", "Caf\xE9"},
                                            {"TITLE", "A title of more than thirty characters"},
                                            {"ALBUM", "Album  "},
                                            {"DATE", "1987"},
                                            {"TRACKNUMBER", "7/12"}}) +
                                 tone);
    ControlStringEngine engine;
    engine.load(everyField);
    // The two semicolons in a row enclose the comment, which this tag does not have; the album has
    // lost its trailing blanks.
    EXPECT_EQ(engine.apply("name", path, 0),
              "Café;A title of more than thirty characters;Album;1987;;7");
}

TEST(Id3v1AndV2Test, theVersion1TrailerWins)
{
    if (const std::string why = audio::missingTool(audio::Format::mp3); !why.empty())
        FAIL() << why;
    TempDir dir;
    const std::string path = dir.path("both.mp3");
    ASSERT_TRUE(audio::makeFile(audio::Format::mp3, path));
    ASSERT_TRUE(audio::tagMp3(path, audio::Mp3Kind::id3v24, fullTag));
    Trailer v1;
    // Trailer::bytes() cuts this to its 30-byte field, which ends after "thirty ch".
    v1.title = "A title of more than thirty characters, cut";
    v1.artist = "Caf\xE9";
    // An empty text with a track gives 28 zero bytes, another zero and the byte 3, so the comment
    // reads as empty and the track as 3.
    v1.comment = commentWithTrack("", 3);
    // Appended after the version 2 tag is written, because the trailer must be the last 128 bytes
    // of the file.
    std::ofstream(path, std::ios::binary | std::ios::app) << v1.bytes();

    ControlStringEngine engine;
    engine.load(everyField);
    EXPECT_EQ(engine.apply("name", path, 0), "Café;A title of more than thirty ch;;;;3")
        << "the trailer's fields, cut at 30 bytes, decoded from Latin-1; nothing from version 2";
}

// A tag read once is kept for the next keystroke, but never past a change to the file: a
// rewrite of the same size, a file put in its place, a file that lost its tag.
TEST(TagCacheTest, aChangedFileIsReadAgain)
{
    TempDir dir;
    Trailer tag;
    tag.title = "First";
    // 64 filler bytes and the 128-byte trailer make 192 bytes. The title field is padded to 30
    // bytes, so a new title never changes the size.
    const std::string path = dir.write("a.mp3", std::string(64, 'M') + tag.bytes());
    ControlStringEngine engine;
    engine.load("Tt!");
    EXPECT_EQ(engine.apply("a.mp3", path, 0), "First");
    EXPECT_EQ(engine.apply("a.mp3", path, 0), "First");

    tag.title = "Other"; // the same size
    dir.write("a.mp3", std::string(64, 'M') + tag.bytes());
    EXPECT_EQ(engine.apply("a.mp3", path, 0), "Other");

    // The same size and, set back by a tagger, the same mtime: only the ctime tells.
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    tag.title = "Later";
    // Repeats the write until the ctime differs from the one the engine last saw, as two writes
    // within one clock tick could carry the same stamp. The copy starts out equal, so the body
    // runs at least once.
    for (struct stat now = before; now.st_ctim.tv_sec == before.st_ctim.tv_sec &&
                                   now.st_ctim.tv_nsec == before.st_ctim.tv_nsec;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // a coarse clock's tick
        dir.write("a.mp3", std::string(64, 'M') + tag.bytes());
        ASSERT_EQ(::stat(path.c_str(), &now), 0);
    }
    // Puts both times back to what they were before the rewrite. The ctime cannot be set this way;
    // the call only moves it forward.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(engine.apply("a.mp3", path, 0), "Later");

    tag.title = "Third";
    dir.write("b.mp3", std::string(64, 'M') + tag.bytes());
    // The rename puts another inode under the same path, again with a file of the same size.
    ASSERT_EQ(::rename(dir.path("b.mp3").c_str(), path.c_str()), 0);
    EXPECT_EQ(engine.apply("a.mp3", path, 0), "Third");

    // 200 filler bytes without a trailer: the title kept from before must not be served for a file
    // that has lost its tag.
    dir.write("a.mp3", std::string(200, 'M'));
    EXPECT_EQ(engine.apply("a.mp3", path, 0), "");
}

// --- Entries that are no regular files ---------------------------------------------------------

// Opens the FIFO for writing, again and again, once a reader has had ten seconds: a reader that
// blocks in its open then fails the test instead of hanging it.
class FifoWatch {
public:
    // The thread polls every 20 ms but leaves the FIFO alone for the first ten seconds, so a
    // reader that never blocks finishes long before it could interfere.
    explicit FifoWatch(std::string fifo)
        : path(std::move(fifo)), thread([this] {
              const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(10);
              while (!finished) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
                  if (std::chrono::steady_clock::now() < patience)
                      continue;
                  // A non-blocking open for writing fails while no reader has the FIFO open.
                  // Success therefore means that somebody is reading or waiting, and the open
                  // itself lets a waiting reader go on.
                  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0) {
                      released = true;
                      ::close(fd);
                  }
              }
          })
    {
    }
    // The flag must be set before the join, or the loop would never end. The thread notices it
    // after its current sleep, so this takes about 20 ms.
    ~FifoWatch()
    {
        finished = true;
        thread.join();
    }
    bool hadToRelease() const { return released; }

private:
    std::string path;
    std::atomic<bool> finished{false};
    std::atomic<bool> released{false};
    // Declared last because members are initialised in this order: the thread starts at once and
    // uses the path and both flags.
    std::thread thread;
};

class SpecialFileTest : public testing::Test {
protected:
    // Fills the directory with entries that all end in .mp3, so the name gives no reason to turn
    // them down. The symlinks check that the target's type counts, not the link's.
    void SetUp() override
    {
        fifo = dir.path("fifo.mp3");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const std::string socketPath = dir.path("socket.mp3");
        sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(sock, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(socketPath.size(), sizeof address.sun_path);
        socketPath.copy(address.sun_path, socketPath.size());
        ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ASSERT_EQ(::symlink(fifo.c_str(), dir.path("toFifo.mp3").c_str()), 0);
        ASSERT_EQ(::symlink("/dev/null", dir.path("toNull.mp3").c_str()), 0);
        ASSERT_EQ(::mkdir(dir.path("folder.mp3").c_str(), 0700), 0);
        paths = {fifo, socketPath, dir.path("toFifo.mp3"), dir.path("toNull.mp3"),
                 dir.path("folder.mp3")};
        // A device node of our own where we may make one: the same device as /dev/null.
        if (::mknod(dir.path("device.mp3").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0)
            paths.push_back(dir.path("device.mp3"));
    }
    void TearDown() override
    {
        // The descriptor is still -1 if setup stopped before the socket was made. The entries
        // themselves go with the TempDir.
        if (sock >= 0)
            ::close(sock);
    }
    TempDir dir;
    std::string fifo;
    int sock = -1;
    std::vector<std::string> paths;
};

TEST_F(SpecialFileTest, hasNoTagAndIsNeverWaitedOn)
{
    // Started before the first read, so that even a read that blocks at once gets released.
    FifoWatch watch(fifo);
    for (const std::string &path : paths) {
        SCOPED_TRACE(path);
        testing::internal::CaptureStderr();
        Mp3Tag v1;
        // The same entry goes through three layers: the version 1 reader, the file source and the
        // engine. Each must report no tag by itself.
        EXPECT_EQ(v1.readFrom(path), -2);
        TagFields fields;
        EXPECT_EQ(TagSource::files().read(path, fields), -2);
        ControlStringEngine engine;
        engine.load("Tt<_>Tq*");
        EXPECT_EQ(engine.apply("name", path, 0), "_name");
        EXPECT_FALSE(engine.failed());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no tag is not worth a message";
    }
    EXPECT_FALSE(watch.hadToRelease()) << "a read waited on the FIFO";
}

// Judged before it is opened: no tag or date read opens a FIFO, a device or a directory at all
// (an open of a device can act on it), which inotify would see.
TEST_F(SpecialFileTest, noneIsOpenedToBeRead)
{
    // Created after SetUp, so only opens made by the readers below are seen. IN_NONBLOCK lets the
    // collecting loop end once the queue is empty instead of waiting for more.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // A watch on the directory also reports opens of the entries in it, so one watch covers the
    // whole list.
    ASSERT_GE(::inotify_add_watch(watch, dir.path("").c_str(), IN_OPEN), 0);
    for (const std::string &path : paths) {
        TagFields fields;
        EXPECT_EQ(TagSource::files().read(path, fields), -2) << path;
        std::tm when{};
        // Whether a date comes back does not matter here; the call is made for the opens it might
        // cause.
        phototaken::read(path, when);
    }
    std::vector<std::string> opened;
    alignas(inotify_event) char buffer[4096];
    // One read can return several events of varying length: a fixed header followed by len bytes
    // of name. The inner loop steps by both together, and the buffer is aligned so that the header
    // can be read in place.
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // An event about the watched directory itself carries no name and is left out.
            if (event->len > 0)
                opened.emplace_back(event->name);
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    ::close(watch);
    EXPECT_EQ(opened, std::vector<std::string>());
}

TEST_F(SpecialFileTest, aSymlinkToATaggedFileIsFollowed)
{
    Trailer t;
    t.title = "Song";
    const std::string target = dir.write("real.mp3", std::string(200, 'x') + t.bytes());
    ASSERT_EQ(::symlink(target.c_str(), dir.path("link.mp3").c_str()), 0);
    ControlStringEngine engine;
    engine.load("Tt!");
    // Symlinks are not refused as such: a link to a regular file is read like the file, while the
    // links to a FIFO and to /dev/null above are not.
    EXPECT_EQ(engine.apply("link.mp3", dir.path("link.mp3"), 0), "Song");
}

TEST_F(SpecialFileTest, aFileThatCannotBeOpenedKeepsItsMessage)
{
    const std::string dangling = dir.path("dangling.mp3");
    // The link exists but its target does not, so this counts as a failed open with -1 and a
    // message, unlike the silent -2 for a file without a tag.
    ASSERT_EQ(::symlink(dir.path("gone").c_str(), dangling.c_str()), 0);
    TagFields fields;
    testing::internal::CaptureStderr();
    EXPECT_EQ(TagSource::files().read(dangling, fields), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "I can't open a .mp3 file: " + dangling + "\n");
}

} // namespace
