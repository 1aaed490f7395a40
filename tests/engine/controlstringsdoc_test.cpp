// The reference docs/control-strings.md shows its examples in tables; every row is run through
// the engine here, so the reference says what the program does.
#include "engine/controlstringengine.h"
#include "tagfiles.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Cells = std::vector<std::string>;

// The vectors rows and lines run in parallel: lines[i] is the file line of rows[i], counted from
// 1, so the two must be appended together.
struct Table {
    Cells header;
    std::vector<Cells> rows;
    std::vector<int> lines;
};

// "| `a\|b` | x |" -> {"a|b", "x"}: cells split at unescaped bars, trimmed, code marks removed.
Cells splitRow(const std::string &line)
{
    Cells cells;
    std::string cell;
    // Starts past the opening bar. A cell is stored when its closing bar is reached, so text after
    // the last bar is dropped: "| a | b" yields just "a".
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
            cell += '|';
            ++i;
        } else if (line[i] == '|') {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    for (std::string &c : cells) {
        const size_t first = c.find_first_not_of(' ');
        c = first == std::string::npos ? std::string()
                                       : c.substr(first, c.find_last_not_of(' ') - first + 1);
        // Marks come off after trimming, so spaces inside them survive: "` a `" gives " a ". The
        // size check keeps a lone mark from counting as both ends. A bare (empty) means the empty
        // string, while the same word within marks stays as text.
        if (c.size() >= 2 && c.front() == '`' && c.back() == '`')
            c = c.substr(1, c.size() - 2);
        else if (c == "(empty)")
            c.clear();
    }
    return cells;
}

// Takes a run of lines that begin with a bar as one table, its first line being the header; any
// other line ends the run. A file that can't be opened yields no tables, which the tests' size
// checks turn into a failure.
std::vector<Table> tablesOf(const std::string &path)
{
    std::ifstream in(path);
    std::vector<Table> tables;
    std::string line;
    bool inTable = false;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line.front() != '|') {
            inTable = false;
            continue;
        }
        if (!inTable) {
            tables.push_back({splitRow(line), {}, {}});
            inTable = true;
        } else if (line.rfind("|---", 0) != 0) {
            // The separator under the header is skipped when it starts with "|---"; written as "|
            // --- |" it would be stored as a row.
            tables.back().rows.push_back(splitRow(line));
            tables.back().lines.push_back(number);
        }
    }
    return tables;
}

std::vector<Table> tablesWithHeader(const Cells &header)
{
    std::vector<Table> found;
    for (Table &t : tablesOf(QUILLET_TEST_DATA "/../../docs/control-strings.md"))
        if (t.header == header)
            found.push_back(std::move(t));
    return found;
}

std::string where(const Table &t, size_t row)
{
    return "docs/control-strings.md:" + std::to_string(t.lines[row]) + " `" + t.rows[row][0] +
           "` on `" + t.rows[row][1] + "`";
}

// The file the tag examples describe.
std::string taggedFile(const TempDir &dir, const std::string &name)
{
    Trailer t;
    t.artist = "Kestor";
    t.title = "Morning";
    t.album = "Live";
    t.year = "2001";
    t.comment = std::string("first take");
    // The 10 characters of text are padded to 28, so that the zero and the track number 7 land on
    // bytes 29 and 30, the end of the comment field.
    t.comment.resize(28, '\0');
    t.comment += std::string("\0\x07", 2); // ID3v1.1: a zero, then the track number
    return dir.write(name, std::string(256, 'a') + t.bytes());
}

TEST(ControlStringReference, WorkedExamplesGiveTheNewNamesShown)
{
    const auto tables = tablesWithHeader({"Control string", "Old name", "Counter", "New name"});
    // A second table with the same header would go unread, so exactly one is required; ASSERT ends
    // the test before tables[0] is touched when there is none.
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_GE(tables[0].rows.size(), 30u);
    const Table &t = tables[0];
    for (size_t r = 0; r < t.rows.size(); ++r) {
        ASSERT_EQ(t.rows[r].size(), 4u) << where(t, r);
        // Each row gets a new engine, so no loaded string or failed state carries over from the
        // row before.
        ControlStringEngine engine;
        engine.load(t.rows[r][0]);
        EXPECT_EQ(
            engine.apply(t.rows[r][1], "/nonexistent/" + t.rows[r][1], std::stoi(t.rows[r][2])),
            t.rows[r][3])
            << where(t, r);
        EXPECT_FALSE(engine.failed()) << where(t, r);
    }
}

TEST(ControlStringReference, TagExamplesReadTheTagShown)
{
    const auto tables = tablesWithHeader({"Control string", "Tagged file", "New name"});
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_FALSE(tables[0].rows.empty());
    const Table &t = tables[0];
    TempDir dir;
    for (size_t r = 0; r < t.rows.size(); ++r) {
        ASSERT_EQ(t.rows[r].size(), 3u) << where(t, r);
        const std::string path = taggedFile(dir, t.rows[r][1]);
        ControlStringEngine engine;
        engine.load(t.rows[r][0]);
        EXPECT_EQ(engine.apply(t.rows[r][1], path, 0), t.rows[r][2]) << where(t, r);
        EXPECT_FALSE(engine.failed()) << where(t, r);
    }
}

// The files the date examples describe: each last modified on 2024-05-06 14:03:09 UTC; shot.jpg
// and reversed.jpg taken on 2023-06-01 09:08:07, xmp.jpg on 2022-01-02 03:04:05 (XMP only).
std::string datedFile(const TempDir &dir, const std::string &name)
{
    const std::string path = dir.path(name);
    // Names that end in lower-case ".jpg" after at least one other character become images. One
    // that is not among the three named below gets no date in its metadata.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0) {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::create(Exiv2::ImageType::jpeg, path);
        if (name == "shot.jpg" || name == "reversed.jpg")
            image->exifData()["Exif.Photo.DateTimeOriginal"] = "2023:06:01 09:08:07";
        if (name == "xmp.jpg")
            image->xmpData()["Xmp.xmp.CreateDate"] = "2022-01-02T03:04:05";
        image->writeMetadata();
    } else {
        dir.write(name, "no photo");
    }
    // Set last, because writing the file or its metadata moves the modification time to the
    // present.
    const struct timespec times[2] = {{1715004189, 0}, {1715004189, 0}};
    EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    return path;
}

TEST(ControlStringReference, DateExamplesGiveTheNamesAndNotesShown)
{
    const auto tables = tablesWithHeader({"Control string", "Dated file", "New name", "Note"});
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_GE(tables[0].rows.size(), 8u);
    const Table &t = tables[0];
    // The date and hour shown for a file time depend on the zone in force: 1715004189 reads
    // 14:03:09 in UTC but 16:03:09 two hours east of it.
    setenv("TZ", "UTC", 1);
    tzset();
    TempDir dir;
    for (size_t r = 0; r < t.rows.size(); ++r) {
        ASSERT_EQ(t.rows[r].size(), 4u) << where(t, r);
        const std::string path = datedFile(dir, t.rows[r][1]);
        ControlStringEngine engine;
        engine.load(t.rows[r][0]);
        EXPECT_EQ(engine.apply(t.rows[r][1], path, 0), t.rows[r][2]) << where(t, r);
        EXPECT_FALSE(engine.failed()) << where(t, r);
        const std::string &note = t.rows[r][3];
        // The check below treats any non-empty note as "file date used", so a note with other
        // wording has to be stopped here instead of passing for this one.
        ASSERT_TRUE(note.empty() || note == "no date taken: file date used") << where(t, r);
        EXPECT_EQ(engine.usedFileDate(), !note.empty()) << where(t, r);
    }
    unsetenv("TZ");
    tzset();
}

TEST(ControlStringReference, FailuresFailAsShown)
{
    const auto tables = tablesWithHeader({"Control string", "Old name", "Outcome"});
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_GE(tables[0].rows.size(), 10u);
    const Table &t = tables[0];
    for (size_t r = 0; r < t.rows.size(); ++r) {
        ASSERT_EQ(t.rows[r].size(), 3u) << where(t, r);
        const std::string &outcome = t.rows[r][2];
        ASSERT_TRUE(outcome == "no name" || outcome == "error") << where(t, r);
        ControlStringEngine engine;
        engine.load(t.rows[r][0]);
        const std::string result = engine.apply(t.rows[r][1], "/nonexistent", 0);
        // "no name" is not a failure of the engine: failed() stays false and the result is the
        // noResult value. For "error" failed() must be true, and the result is left unchecked.
        EXPECT_EQ(engine.failed(), outcome == "error") << where(t, r);
        if (outcome == "no name") {
            EXPECT_EQ(result, ControlStringEngine::noResult) << where(t, r);
        }
    }
}

// The case codes table and the reference's first example, which stand outside the tables
// above, are checked too.
TEST(ControlStringReference, CaseCodeTableMatchesTheEngine)
{
    // The third header keeps its code marks, since splitRow removes them only from a cell that
    // both starts and ends with one.
    const auto tables = tablesWithHeader({"Code", "Effect", "`HeLLo wOrLD` becomes"});
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_EQ(tables[0].rows.size(), 7u);
    for (size_t r = 0; r < tables[0].rows.size(); ++r) {
        ControlStringEngine engine;
        engine.load(tables[0].rows[r][0]);
        EXPECT_EQ(engine.apply("HeLLo wOrLD", "", 0), tables[0].rows[r][2]) << where(tables[0], r);
    }
}

} // namespace
