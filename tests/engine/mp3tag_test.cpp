/*
 * Writes small files into a temporary directory and checks what Mp3Tag makes of the trailer at
 * their end. readFrom returns 1 when it finds a tag, -2 when the file opens but has none and -1
 * when it cannot be opened; the tests check that code together with the fields left behind. The
 * tag tests take their directory and reader from one fixture, and the parameterised ones add
 * tables of track bytes and tagless files. Trimming of blanks is also tested alone, on plain
 * strings.
 */
#include "engine/mp3tag.h"
#include "tagfiles.h"

#include <gtest/gtest.h>

namespace {

// Filler of one repeated letter, so the identifier TAG cannot turn up in it by chance.
const std::string audio(700, '\x55');

// gtest builds a new fixture for each test, so no fields or files carry over from one test to the
// next.
class Mp3TagTest : public testing::Test {
protected:
    TempDir dir;
    Mp3Tag tag;
};

TEST_F(Mp3TagTest, readsEveryFieldOfATag)
{
    Trailer t;
    t.title = "Song";
    t.artist = "Artist";
    t.album = "Album";
    t.year = "1999";
    t.comment = "Nice";
    const std::string path = dir.write("a.mp3", audio + t.bytes());
    ASSERT_EQ(tag.readFrom(path), 1);
    EXPECT_TRUE(tag.present);
    EXPECT_EQ(tag.header, "TAG");
    EXPECT_EQ(tag.title, "Song");
    EXPECT_EQ(tag.artist, "Artist");
    EXPECT_EQ(tag.album, "Album");
    EXPECT_EQ(tag.year, "1999");
    EXPECT_EQ(tag.comment, "Nice");
    EXPECT_EQ(tag.track, 0) << "a comment with zero bytes after it carries track 0";
}

TEST_F(Mp3TagTest, trimsTrailingBlanksButKeepsLeadingOnes)
{
    Trailer t;
    t.title = "  Song   ";
    t.artist = std::string(30, ' ');
    t.album = std::string(30, '\0');
    t.year = "99  ";
    t.comment = "ok " + std::string(27, ' ');
    ASSERT_EQ(tag.readFrom(dir.write("b.mp3", audio + t.bytes())), 1);
    EXPECT_EQ(tag.title, "  Song");
    EXPECT_EQ(tag.artist, " ") << "a field of spaces keeps one space";
    EXPECT_EQ(tag.album, "") << "a field of zero bytes is empty";
    EXPECT_EQ(tag.year, "99");
    EXPECT_EQ(tag.comment, "ok");
    EXPECT_EQ(tag.track, 0) << "byte 28 of the comment is a space, so there is no track";
}

TEST_F(Mp3TagTest, readsFullWidthFieldsWhole)
{
    Trailer t;
    // Thirty characters fill the field, leaving no zero byte to end it; the reader must stop at
    // the width and not run on into the artist.
    t.title = "abcdefghijklmnopqrstuvwxyz1234";
    t.artist = "ABCDEFGHIJKLMNOPQRSTUVWXYZ5678";
    t.year = "2024";
    t.comment = "012345678901234567890123456789";
    t.genre = 'G';
    ASSERT_EQ(tag.readFrom(dir.write("c.mp3", audio + t.bytes())), 1);
    EXPECT_EQ(tag.title, "abcdefghijklmnopqrstuvwxyz1234");
    EXPECT_EQ(tag.artist, "ABCDEFGHIJKLMNOPQRSTUVWXYZ5678");
    EXPECT_EQ(tag.year, "2024");
    EXPECT_EQ(tag.comment, "012345678901234567890123456789") << "byte 28 is not zero: no track";
    EXPECT_EQ(tag.track, 0);
}

TEST_F(Mp3TagTest, aZeroByteEndsAFieldEarly)
{
    Trailer t;
    // The length is given because a plain literal would stop at the zero byte and the test would
    // lose the part that must be dropped.
    t.title = std::string("ab\0cd", 5);
    ASSERT_EQ(tag.readFrom(dir.write("d.mp3", audio + t.bytes())), 1);
    EXPECT_EQ(tag.title, "ab");
}

TEST_F(Mp3TagTest, keepsTheBytesOfTheFileWithoutConversion)
{
    Trailer t;
    // The last byte is not valid UTF-8 by itself, so any conversion on the way would change it.
    t.title = "Caf\xE9";
    ASSERT_EQ(tag.readFrom(dir.write("e.mp3", audio + t.bytes())), 1);
    EXPECT_EQ(tag.title, "Caf\xE9");
}

struct TrackRow {
    const char *label;
    unsigned char trackByte;
    int expected;
};

// Mp3TagTest is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class Mp3TagTrackTest : public Mp3TagTest, public testing::WithParamInterface<TrackRow> {};

TEST_P(Mp3TagTrackTest, readsTheTrackOfAVersion11Tag)
{
    Trailer t;
    // The text fills 28 bytes, which leaves the last two of the 30 for a zero and the track
    // number.
    t.comment = commentWithTrack("twenty-eight characters long", GetParam().trackByte);
    ASSERT_EQ(tag.readFrom(dir.write("t.mp3", audio + t.bytes())), 1);
    EXPECT_EQ(tag.track, GetParam().expected);
    EXPECT_EQ(tag.comment, "twenty-eight characters long");
}

INSTANTIATE_TEST_SUITE_P(Tracks, Mp3TagTrackTest,
                         testing::Values(TrackRow{"seven", 7, 7}, TrackRow{"zero", 0, 0},
                                         TrackRow{"twoHundredIsUnsigned", 200, 200},
                                         TrackRow{"largest", 255, 255}),
                         [](const auto &info) { return std::string(info.param.label); });

struct NoTagRow {
    const char *label;
    std::string bytes;
};

class Mp3TagAbsentTest : public Mp3TagTest, public testing::WithParamInterface<NoTagRow> {};

TEST_P(Mp3TagAbsentTest, reportsNoTag)
{
    // Stale values are set first, so the checks below prove that readFrom clears them even when it
    // finds nothing.
    tag.present = true;
    tag.title = "stale";
    testing::internal::CaptureStderr();
    EXPECT_EQ(tag.readFrom(dir.write("n.mp3", GetParam().bytes)), -2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no tag is not worth a message";
    EXPECT_FALSE(tag.present);
    EXPECT_EQ(tag.title, "");
}

Trailer lowerCaseId()
{
    Trailer t;
    t.id = "tag";
    t.title = "Song";
    return t;
}

Trailer tagTooEarly()
{
    Trailer t;
    t.title = "Song";
    return t;
}

// Near misses of a tag. One extra byte after a whole tag shifts it, so the last 128 bytes start at
// "AG"; one byte fewer leaves 127, too short for a tag although TAG stands at the front.
INSTANTIATE_TEST_SUITE_P(
    Files, Mp3TagAbsentTest,
    testing::Values(NoTagRow{"plainAudio", audio + std::string(128, '\0')},
                    NoTagRow{"lowerCaseTag", audio + lowerCaseId().bytes()},
                    NoTagRow{"tagNotInTheLast128Bytes", tagTooEarly().bytes() + "x"},
                    NoTagRow{"shorterThan128Bytes", tagTooEarly().bytes().substr(0, 127)},
                    NoTagRow{"justTheIdentifier", "TAG"}, NoTagRow{"empty", ""}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(Mp3TagTest, readsAFileThatIsOnlyATag)
{
    Trailer t;
    t.title = "Only";
    ASSERT_EQ(tag.readFrom(dir.write("only.mp3", t.bytes())), 1);
    EXPECT_EQ(tag.title, "Only");
}

TEST_F(Mp3TagTest, saysOnStandardErrorWhenTheFileCannotBeOpened)
{
    // The byte above ASCII must come out in the message just as it stands in the path.
    const std::string path = dir.path("missing \xE9.mp3");
    tag.present = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(tag.readFrom(path), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "I can't open a .mp3 file: " + path + "\n");
    EXPECT_FALSE(tag.present);
}

TEST_F(Mp3TagTest, aPathWithAZeroByteNamesNoFile)
{
    Trailer t;
    t.title = "Song";
    const std::string path = dir.write("x", audio + t.bytes());
    testing::internal::CaptureStderr();
    // Cut at its zero byte, this path would name the file just written, which has a valid tag and
    // would give 1. The result -1 shows that the whole path counts.
    EXPECT_EQ(tag.readFrom(path + std::string("\0.mp3", 5)), -1);
    testing::internal::GetCapturedStderr();
}

struct TrimRow {
    const char *label;
    std::string text;
    std::string expected;
};

class TrimTrailingBlanksTest : public testing::TestWithParam<TrimRow> {};

TEST_P(TrimTrailingBlanksTest, removesSpacesFromTheEnd)
{
    std::string text = GetParam().text;
    // Works in place. The last remaining space is kept, so four spaces become one, while an empty
    // text stays empty.
    Mp3Tag::trimTrailingBlanks(text);
    EXPECT_EQ(text, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TrimTrailingBlanksTest,
    testing::Values(TrimRow{"trailingSpaces", "ab  ", "ab"}, TrimRow{"none", "ab", "ab"},
                    TrimRow{"onlySpacesKeepOne", "    ", " "}, TrimRow{"oneSpace", " ", " "},
                    TrimRow{"empty", "", ""}, TrimRow{"leadingKept", "  a  ", "  a"},
                    TrimRow{"innerKept", "a b ", "a b"}, TrimRow{"tabIsNoBlank", "a\t ", "a\t"}),
    [](const auto &info) { return std::string(info.param.label); });

} // namespace
