// The orders of the source list, over names alone and over real files.
#include "workflow/core/sortorder.h"

#include "tests/engine/tagfiles.h"
#include "workflow/core/directorylisting.h"
#include "workflow/core/numbering.h"
#include "workflow/core/preview.h"
#include "workflow/core/workerpool.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// Four workers, started at the first call and shared by the tests of this file that sort or
// preview; as a function's static the pool lives until the process ends.
WorkerPool &pool()
{
    static WorkerPool p(4);
    return p;
}

// The names of one directory, in the order given, put in order.
Names sorted(const Names &names, SortOrder order)
{
    SortRows rows;
    rows.count = names.size();
    rows.name = [&names](std::size_t i) { return std::string_view(names[i]); };
    rows.directoryOf = [](std::size_t) { return std::uint32_t(0); };
    rows.directories = {"/nowhere"};
    Names out;
    // sortedRows gives row numbers, not names: for {"b", "a"} by name it gives 1, 0, and the names
    // are picked in that order.
    for (std::uint32_t row : sortedRows(rows, order, {}, pool()))
        out.push_back(names[row]);
    return out;
}

// Works on its own copy, so the expected list stays in order. One seed gives one order, and a
// failure can be repeated from the seed it prints.
Names shuffled(Names names, unsigned seed)
{
    std::mt19937 random(seed);
    std::shuffle(names.begin(), names.end(), random);
    return names;
}

// Runs far longer than the 20 digits an unsigned 64-bit integer can hold, so an order that went
// through such a number would overflow on them.
const std::string hundredDigits = "1" + std::string(99, '0'); // 10^99
const std::string ninetyNineNines = std::string(99, '9');     // one less
const std::string zerosThenOne = std::string(150, '0') + "1"; // 1 with 150 leading zeros

struct OrderCase {
    // Becomes the last part of the test's name, so it has to be unique in the suite and made of
    // letters, digits and underscores.
    const char *what;
    SortOrder order;
    Names expected; // shuffled, every input must come out so
};

class TextOrders : public testing::TestWithParam<OrderCase> {};

TEST_P(TextOrders, giveTheSameOrderFromAnyStart)
{
    const OrderCase &c = GetParam();
    for (unsigned seed = 0; seed < 8; ++seed)
        EXPECT_EQ(sorted(shuffled(c.expected, seed), c.order), c.expected) << "seed " << seed;
}

// In naturalLeadingZeros the runs are worth 0, 0, 7, 7, 7, 8, 8 and 70, so "f070" is last although
// its text sorts before "f7". In naturalLongRuns they are 1, 2, 10^99 - 1, 10^99, 10^100 + 1 and a
// run of 198 nines. In naturalSeveralRuns "v10" follows "v2.0" because the first run decides
// before a later one counts.
INSTANTIATE_TEST_SUITE_P(
    Sort, TextOrders,
    testing::Values(
        // Case ignored, ties in byte order; bytes that are no UTF-8 as they are, after "z".
        OrderCase{
            "name",
            {SortKey::Name, false},
            {"a10", "A2", "a2", "b", "\xc3\xa9", std::string("\xc3\xa9\xff"), "\xfe", "\xff\x31"}},
        OrderCase{
            "nameReversed", {SortKey::Name, true}, {"\xff\x31", "\xfe", "b", "A2", "a2", "a10"}},
        OrderCase{"natural",
                  {SortKey::Natural, false},
                  {"f", "f-", "f0", "f1", "f2", "f9x", "f10", "f10a", "f10b", "f99", "f100", "fa"}},
        // Leading zeros count for nothing; names equal so stand in name order.
        OrderCase{"naturalLeadingZeros",
                  {SortKey::Natural, false},
                  {"f0", "f000", "F007", "f007", "f7", "f08", "f8", "f070"}},
        OrderCase{"naturalLongRuns",
                  {SortKey::Natural, false},
                  {"x" + zerosThenOne, "x2", "x" + ninetyNineNines, "x" + hundredDigits,
                   "x" + hundredDigits + "1", "x" + ninetyNineNines + ninetyNineNines}},
        OrderCase{"naturalSeveralRuns",
                  {SortKey::Natural, false},
                  {"v1.2.9", "v1.2.10", "v1.10.1", "v2.0", "v10"}},
        OrderCase{"naturalNotUtf8",
                  {SortKey::Natural, false},
                  {"a2\xff", "a10\xfe", "a10\xff",
                   "\xfe"
                   "2",
                   "\xfe"
                   "10",
                   "\xff"}},
        // Reverse turns the key around; names equal but for zeros stay in name order.
        OrderCase{"naturalReversed", {SortKey::Natural, true}, {"f10", "f9", "f02", "f2", "f1"}}),
    [](const testing::TestParamInfo<OrderCase> &info) { return std::string(info.param.what); });

TEST(NaturalKey, comparesRunsByValueWithoutNumbers)
{
    const auto key = [](const std::string &name) {
        std::string k;
        appendNaturalKey(k, name);
        return k;
    };
    // A run of any length orders as its value would, far past what an integer holds.
    EXPECT_LT(key("p" + ninetyNineNines), key("p" + hundredDigits));
    EXPECT_LT(key("p" + std::string(300, '9')), key("p1" + std::string(300, '0')));
    // Both runs are worth 1, so the keys are equal and cannot tell the names apart; the sort
    // settles such a tie by name order.
    EXPECT_EQ(key("p" + zerosThenOne), key("p1"));
    // A number stands against other characters as a digit does.
    EXPECT_LT(key("a10"), key("a:"));
    // In ASCII "-" is 0x2D, below the digits 0x30 to 0x39, and ":" is 0x3A, just above them.
    EXPECT_GT(key("a10"), key("a-"));
}

TEST(SortKeyWords, goBothWays)
{
    for (SortKey k : {SortKey::Name, SortKey::Natural, SortKey::ModificationTime,
                      SortKey::DateTaken, SortKey::Size}) {
        SortKey back = SortKey::Name;
        ASSERT_TRUE(sortKeyFromWord(sortKeyWord(k), back)) << sortKeyWord(k);
        EXPECT_EQ(back, k);
    }
    // A refused word must leave the output argument as it was, so a caller can set its default
    // before asking.
    SortKey unchanged = SortKey::Size;
    EXPECT_FALSE(sortKeyFromWord("Name", unchanged));
    EXPECT_FALSE(sortKeyFromWord("", unchanged));
    EXPECT_EQ(unchanged, SortKey::Size);
}

// Files with given sizes and modification times.
class FileOrders : public testing::Test {
protected:
    void SetUp() override
    {
        // The date in a photo's tag carries no zone. With UTC as local time "2019:01:01 08:00:00"
        // is 1546329600, the number the date test gives a plain file; tzset makes the change take
        // effect.
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override
    {
        unsetenv("TZ");
        tzset();
    }
    std::string make(const std::string &name, std::size_t size, std::time_t mtime, long ns = 0)
    {
        const std::string path = dir.write(name, std::string(size, 'x'));
        // After the write, since writing sets the modification time to now.
        touch(path, mtime, ns);
        return path;
    }
    static void touch(const std::string &path, std::time_t mtime, long ns = 0)
    {
        const struct timespec times[2] = {{mtime, ns}, {mtime, ns}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    std::string photo(const std::string &name, const std::string &taken, std::time_t mtime)
    {
        const std::string path = dir.path(name);
        Exiv2::Image::AutoPtr made = Exiv2::ImageFactory::create(Exiv2::ImageType::jpeg, path);
        // An empty date leaves the tag out, which makes a photo without a date taken.
        if (!taken.empty())
            made->exifData()["Exif.Photo.DateTimeOriginal"] = taken;
        made->writeMetadata();
        touch(path, mtime);
        return path;
    }
    Names listed(SortOrder order, bool recursive = false)
    {
        DirectoryListing listing = listDirectory(dir.path("."), recursive);
        sortListing(listing, order, pool());
        Names out;
        for (std::size_t row = 0; row < listing.size(); ++row) {
            const std::string &d = listing.directoryOf(row);
            const std::string top = dir.path(".");
            // Names a row relative to the top: with top "T" a row in "T/s2/in" gets "s2/in/", the
            // slash after "T" cut with it, and a row in "T" itself gets nothing.
            const std::string sub = d.size() > top.size() ? d.substr(top.size() + 1) + "/" : "";
            out.push_back(sub + std::string(listing.names[row]));
            // The listing still finds every row under its name.
            EXPECT_EQ(listing.find(listing.readOf[row], listing.names[row]), row);
        }
        return out;
    }
    TempDir dir;
};

TEST_F(FileOrders, timeAndSizeWithTiesInNameOrder)
{
    make("d", 30, 1000);
    make("C", 10, 3000);
    make("b", 20, 2000, 5);
    make("a", 10, 2000, 5);
    make("e", 20, 2000, 4); // a nanosecond earlier than a and b
    EXPECT_EQ(listed({SortKey::ModificationTime, false}), (Names{"d", "e", "a", "b", "C"}));
    EXPECT_EQ(listed({SortKey::ModificationTime, true}), (Names{"C", "a", "b", "e", "d"}));
    EXPECT_EQ(listed({SortKey::Size, false}), (Names{"a", "C", "b", "e", "d"}));
    EXPECT_EQ(listed({SortKey::Size, true}), (Names{"d", "b", "e", "a", "C"}));
    EXPECT_EQ(listed({SortKey::Name, true}), (Names{"e", "d", "C", "b", "a"}));

    // Sorted again from another order, ties still stand in name order.
    DirectoryListing listing = listDirectory(dir.path("."), false);
    // Leaves e, d, C, b, a, the ties standing backwards. If the next sort kept equal rows as it
    // found them, e would come before b.
    sortListing(listing, {SortKey::Name, true}, pool());
    sortListing(listing, {SortKey::Size, false}, pool());
    Names again;
    for (std::size_t row = 0; row < listing.size(); ++row)
        again.emplace_back(listing.names[row]);
    EXPECT_EQ(again, (Names{"a", "C", "b", "e", "d"}));
}

TEST_F(FileOrders, dateTakenFallsBackToTheFileDate)
{
    // The photos were written late; their dates taken come first and in the order shot.
    photo("late-shot.jpg", "2021:03:01 10:00:00", 1700000000);
    photo("early-shot.jpg", "2019:01:01 08:00:00", 1700000100);
    photo("no-date.jpg", "", 1600000000);     // 2020-09-13: between the two
    make("notes.txt", 5, 1500000000);         // 2017
    make("same-as-early.txt", 1, 1546329600); // 2019-01-01 08:00:00 UTC, as early-shot
    // In turn 2017 from the file, 2019 twice, 2020 from the file and 2021 from the photo. The two
    // of 2019 are the same second, one from a tag and one from a file time, and stand in name
    // order.
    EXPECT_EQ(listed({SortKey::DateTaken, false}),
              (Names{"notes.txt", "early-shot.jpg", "same-as-early.txt", "no-date.jpg",
                     "late-shot.jpg"}));
    EXPECT_EQ(listed({SortKey::ModificationTime, false}),
              (Names{"notes.txt", "same-as-early.txt", "no-date.jpg", "late-shot.jpg",
                     "early-shot.jpg"}));
}

TEST_F(FileOrders, aRecursiveReadKeepsItsDirectoriesInNaturalOrder)
{
    ASSERT_EQ(::mkdir(dir.path("s10").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.path("s2").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.path("s2/in").c_str(), 0755), 0);
    make("f10", 1, 4000);
    make("f2", 1, 1000);
    make("s10/b", 1, 3000);
    make("s2/a10", 1, 2000);
    make("s2/a9", 1, 5000);
    make("s2/in/x", 1, 500);
    make("s2/z", 1, 6000);
    make("s3", 1, 7000); // a file named between the two directories
    // Name order is the listing's own, subdirectories standing where their names stand.
    const Names byName{"f10", "f2", "s10/b", "s2/a10", "s2/a9", "s2/in/x", "s2/z", "s3"};
    EXPECT_EQ(listed({SortKey::Name, false}, true), byName);
    // The run in a directory's name counts as a number, so s2, the file s3 and s10 stand as 2, 3,
    // 10. Rows of one directory stay together, and s2/in stands among the names of s2 by its own
    // name, between a10 and z.
    EXPECT_EQ(listed({SortKey::Natural, false}, true),
              (Names{"f2", "f10", "s2/a9", "s2/a10", "s2/in/x", "s2/z", "s3", "s10/b"}));
    // Times compare entries wherever they are.
    EXPECT_EQ(listed({SortKey::ModificationTime, false}, true),
              (Names{"s2/in/x", "f2", "s2/a10", "s10/b", "f10", "s2/a9", "s2/z", "s3"}));
}

TEST_F(FileOrders, aFlatReadKeepsItsDirectoryRows)
{
    ASSERT_EQ(::mkdir(dir.path("m").c_str(), 0755), 0);
    make("big", 100, 1000);
    make("a", 1, 1000);
    DirectoryListing listing = listDirectory(dir.path("."), false);
    // A flat read lists the subdirectory as a row of its own: a, big, m, so m is row 2.
    ASSERT_EQ(listing.directoryRows, std::vector<int>{2});
    // The result tells for each new row which row it was before: m was 2, big 1, a 0.
    const std::vector<std::uint32_t> order = sortListing(listing, {SortKey::Name, true}, pool());
    EXPECT_EQ(order, (std::vector<std::uint32_t>{2, 1, 0}));
    EXPECT_EQ(listing.names[0], "m");
    // The directory's row number moves along with it, from 2 to 0.
    EXPECT_EQ(listing.directoryRows, std::vector<int>{0});
}

TEST(Numbering, countsPerDirectory)
{
    const std::vector<std::uint32_t> directories{0, 1, 0, 2, 1, 0};
    const auto of = [&](std::size_t row) { return directories[row]; };
    // Row 2 is not counted: it gets -1 and uses up no number.
    const std::vector<char> counted{1, 1, 0, 1, 1, 1};
    EXPECT_EQ(countersOf(6, of, counted, Numbering::Running),
              (std::vector<int>{0, 1, -1, 2, 3, 4}));
    // Directory 0 has rows 0, 2 and 5 and gives 0, -1, 1; directory 1 has rows 1 and 4 and gives
    // 0, 1; directory 2 has row 3 alone and gives 0.
    EXPECT_EQ(countersOf(6, of, counted, Numbering::PerDirectory),
              (std::vector<int>{0, 0, -1, 0, 1, 1}));
    // Missing flags count as clear.
    EXPECT_EQ(countersOf(6, of, {1, 1}, Numbering::PerDirectory),
              (std::vector<int>{0, 0, -1, -1, -1, -1}));
}

TEST_F(FileOrders, thePreviewNumbersEachDirectoryAfresh)
{
    ASSERT_EQ(::mkdir(dir.path("one").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.path("two").c_str(), 0755), 0);
    for (const char *name : {"one/p", "one/q", "r", "two/s", "two/t", "two/u"})
        make(name, 1, 1000);
    const DirectoryListing listing = listDirectory(dir.path("."), true);
    // Rows: one/p one/q r two/s two/t two/u; q is not selected.
    const std::vector<char> selected{1, 0, 1, 1, 1, 1};
    for (WorkerPool *p : {static_cast<WorkerPool *>(nullptr), &pool()}) {
        Preview preview;
        computePreview(preview, "###<_>*", listing, selected, false, true, p,
                       Numbering::PerDirectory);
        ASSERT_FALSE(preview.rejected);
        Names rows;
        for (std::size_t i = 0; i < preview.rows.size(); ++i)
            rows.emplace_back(preview.rows[i]);
        // The unselected one/q has no row, so five remain. The count starts again at r in the top
        // directory and at two/s.
        EXPECT_EQ(rows, (Names{"000_p", "000_r", "000_s", "001_t", "002_u"}));
        // Without the last argument the count runs through all directories: p 0, r 1, s 2, t 3, u
        // 4, so row 4 gets 004.
        computePreview(preview, "###<_>*", listing, selected, false, true, p);
        EXPECT_EQ(std::string(preview.rows[4]), "004_u");
    }
}

} // namespace
