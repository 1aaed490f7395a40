#include "workflow/core/preview.h"

#include "engine/controlstringengine.h"
#include "workflow/core/workerpool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Rows = std::vector<std::string>;

// A listing as one read of dir would give it, without a disk.
DirectoryListing listingOf(const Rows &names, const Rows &unlisted = {},
                           const std::string &dir = "/music")
{
    DirectoryListing listing;
    listing.reads.push_back({dir, true});
    for (const std::string &n : names) {
        listing.names.push_back(n);
        listing.readOf.push_back(0);
        listing.inodes.push_back(0);
    }
    for (const std::string &n : unlisted) {
        listing.unlisted.push_back(n);
        listing.unlistedReadOf.push_back(0);
    }
    listing.buildIndex();
    return listing;
}

Preview previewOf(std::string_view controlString, const DirectoryListing &listing,
                  const std::vector<char> &selected, bool showUnselected,
                  WorkerPool *pool = nullptr)
{
    Preview preview;
    computePreview(preview, controlString, listing, selected, showUnselected, true, pool);
    return preview;
}

struct PreviewCase {
    const char *what;
    std::string controlString;
    Rows names;
    std::vector<char> selected;
    bool showUnselected;
    Rows rows;
};

class PreviewTest : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(PreviewTest, Rows)
{
    const PreviewCase &c = GetParam();
    const Preview result =
        previewOf(c.controlString, listingOf(c.names), c.selected, c.showUnselected);
    EXPECT_FALSE(result.rejected) << c.what;
    EXPECT_EQ(result.rows.toStrings(), c.rows) << c.what;
    EXPECT_EQ(result.marks.size(), c.rows.size()) << c.what;
}

const Rows five{"a", "b", "c", "d", "e"};

INSTANTIATE_TEST_SUITE_P(
    Counters, PreviewTest,
    ::testing::Values(
        PreviewCase{"counter counts selected rows only",
                    "n(1)<_>*",
                    five,
                    {0, 1, 0, 1, 0},
                    false,
                    {"1_b", "2_d"}},
        PreviewCase{"unselected rows keep their names in place",
                    "n(1)<_>*",
                    five,
                    {0, 1, 0, 1, 0},
                    true,
                    {"a", "1_b", "c", "2_d", "e"}},
        PreviewCase{
            "nothing selected, nothing shown", "n(1)<_>*", five, {0, 0, 0, 0, 0}, false, {}},
        PreviewCase{"empty control string passes names through",
                    "",
                    {"x.mp3", "Y Z"},
                    {1, 1},
                    false,
                    {"x.mp3", "Y Z"}},
        PreviewCase{"no result still advances the counter",
                    "+++n(1)*",
                    {"ab", "abcd", "abcde"},
                    {1, 1, 1},
                    false,
                    {std::string(ControlStringEngine::noResult), "abc2d", "abc3de"}},
        PreviewCase{"names outside ASCII and invalid bytes",
                    "au",
                    {"caf\xc3\xa9", "caf\xe9"},
                    {1, 1},
                    false,
                    {"CAF\xc3\x89", "CAF\xe9"}},
        PreviewCase{"a mask shorter than the list leaves the rest unselected",
                    "au",
                    five,
                    {1},
                    true,
                    {"A", "b", "c", "d", "e"}}));

TEST(PreviewRejection, RejectedAtTheThirdEntryShowsNoRows)
{
    // ".*" needs a dot; the third name has none.
    const DirectoryListing listing = listingOf({"a.txt", "b.txt", "c", "d.txt"});
    const Preview result = previewOf(".*<x>!", listing, {1, 1, 1, 1}, true);
    EXPECT_TRUE(result.rejected);
    EXPECT_TRUE(result.rows.empty());
    EXPECT_TRUE(result.marks.empty());

    const Preview without = previewOf(".*<x>!", listing, {1, 1, 0, 1}, true);
    EXPECT_FALSE(without.rejected);
    EXPECT_EQ(without.rows.toStrings(), (Rows{"a.x", "b.x", "c", "d.x"}));
}

TEST(PreviewRejection, NothingSelectedNeverAsksTheEngine)
{
    const Preview result = previewOf("q(", listingOf({"a", "b"}), {0, 0}, false);
    EXPECT_FALSE(result.rejected);
    EXPECT_TRUE(result.rows.empty());
}

// What the run will meet, row by row. Marks are PreviewMark bits.
struct MarkCase {
    const char *what;
    std::string controlString;
    Rows names;
    Rows unlisted; // names the directory holds that are no rows
    std::vector<char> selected;
    bool showUnselected;
    std::vector<int> marks;
};

class MarkTest : public ::testing::TestWithParam<MarkCase> {};

TEST_P(MarkTest, Marks)
{
    const MarkCase &c = GetParam();
    const DirectoryListing listing = listingOf(c.names, c.unlisted);
    const Preview result = previewOf(c.controlString, listing, c.selected, c.showUnselected);
    ASSERT_FALSE(result.rejected) << c.what;
    EXPECT_EQ(std::vector<int>(result.marks.begin(), result.marks.end()), c.marks)
        << c.what << ": " << ::testing::PrintToString(result.rows.toStrings());
    // Threads give the same marks.
    WorkerPool pool(4);
    const Preview threaded =
        previewOf(c.controlString, listing, c.selected, c.showUnselected, &pool);
    EXPECT_EQ(threaded.marks, result.marks) << c.what;
}

constexpr int R = MarkRefused, S = MarkSameName, T = MarkTaken, H = MarkHidden, K = MarkKept;
const std::string swap = "c-\"a\"-\"_\"|c-\"b\"-\"a\"|c-\"_\"-\"b\"";

INSTANTIATE_TEST_SUITE_P(
    Rows, MarkTest,
    ::testing::Values(
        MarkCase{"a shift by one frees each name before it is used",
                 "-n(2)*",
                 {"1.txt", "2.txt", "3.txt"},
                 {},
                 {1, 1, 1},
                 false,
                 {0, 0, 0}},
        // 2.txt cannot move, so it keeps the name that 1.txt was to take.
        MarkCase{"a shift whose last name is held by an unselected row",
                 "-n(2)*",
                 {"1.txt", "2.txt", "3.txt"},
                 {},
                 {1, 1, 0},
                 false,
                 {K, T}},
        MarkCase{"the same with unselected rows shown",
                 "-n(2)*",
                 {"1.txt", "2.txt", "3.txt"},
                 {},
                 {1, 1, 0},
                 true,
                 {K, T, 0}},
        MarkCase{"a longer chain blocked at its end, a free one beside it",
                 "-n(2)*",
                 {"1.txt", "2.txt", "3.txt", "4.txt", "6.txt"},
                 {"5.txt"},
                 {1, 1, 1, 1, 1},
                 false,
                 {K, K, K, T, 0}},
        MarkCase{"a chain blocked by a refused row",
                 "c-\"2.txt\"-\"a/b\"|c-\"1\"-\"2\"",
                 {"1.txt", "2.txt"},
                 {},
                 {1, 1},
                 false,
                 {T, R}},
        MarkCase{"a swap", swap, {"a", "b"}, {}, {1, 1}, false, {0, 0}},
        MarkCase{"a swap with one side outside the run", swap, {"a", "b"}, {}, {1, 0}, false, {T}},
        MarkCase{"three rows to one name: the first gets it",
                 "<x>!",
                 {"a", "b", "c"},
                 {},
                 {1, 1, 1},
                 false,
                 {0, S, S}},
        MarkCase{"the row that keeps its name holds it against an earlier one",
                 "c-\"a\"-\"b\"",
                 {"a", "b"},
                 {},
                 {1, 1},
                 false,
                 {S, 0}},
        MarkCase{"two rows onto a name held outside the run: both meet it",
                 "<x>!",
                 {"a", "b"},
                 {"x"},
                 {1, 1},
                 false,
                 {T, T}},
        MarkCase{"a name held by a hidden file or a pipe",
                 "*<x>",
                 {"a", "b"},
                 {"ax", ".cfg"},
                 {1, 1},
                 false,
                 {T, 0}},
        MarkCase{"a name starting with a dot, free and taken",
                 "<.>*",
                 {"a", "cfg"},
                 {".cfg"},
                 {1, 1},
                 false,
                 {H, H | T}},
        MarkCase{"refused names: slash, dot, empty",
                 "c-\"a\"-\"x/y\"|c-\"b\"-\".\"|c-\"c\"-\"\"",
                 {"a", "b", "c", "d"},
                 {},
                 {1, 1, 1, 1},
                 false,
                 {R, R, R, 0}},
        MarkCase{"a refused row keeps its name, which is then taken",
                 "c-\"a\"-\"b\"|c-\"bb\"-\"/\"",
                 {"a", "bb"},
                 {},
                 {1, 1},
                 false,
                 {0, R}},
        MarkCase{"over 255 bytes is refused, 255 is not",
                 "*<123456>",
                 {std::string(249, 'n'), std::string(250, 'm')},
                 {},
                 {1, 1},
                 false,
                 {0, R}},
        MarkCase{"an unchanged row is no conflict with itself",
                 "",
                 {"a", "b"},
                 {},
                 {1, 1},
                 false,
                 {0, 0}},
        // The row without a result keeps its name, so the one that wants it cannot have it.
        MarkCase{"a name that a row without a result keeps",
                 "---*",
                 {"ab", "xyzab"},
                 {},
                 {1, 1},
                 false,
                 {0, S}},
        MarkCase{"a chain into a name that an unselected row keeps",
                 "c-\"a\"-\"b\"|c-\"bb\"-\"c\"",
                 {"a", "bb", "b"},
                 {},
                 {1, 1, 0},
                 false,
                 {T, 0}}));

TEST(PreviewMarks, DirectoriesDoNotShareNames)
{
    // The same file name in two directories of a recursive read.
    DirectoryListing listing;
    listing.reads.push_back({"/top", true});
    listing.reads.push_back({"/top/sub", true});
    for (const char *n : {"a", "b"}) {
        listing.names.push_back(n);
        listing.readOf.push_back(0);
        listing.inodes.push_back(0);
    }
    listing.names.push_back("a");
    listing.readOf.push_back(1);
    listing.inodes.push_back(0);
    listing.unlisted.push_back("x");
    listing.unlistedReadOf.push_back(1);
    listing.buildIndex();

    EXPECT_EQ(previewOf("<x>!", listing, {1, 1, 1}, false).marks,
              (std::vector<std::uint8_t>{0, S, T}));
    EXPECT_EQ(previewOf("c-\"a\"-\"b\"", listing, {1, 0, 1}, false).marks,
              (std::vector<std::uint8_t>{T, 0}));
}

// A run that moves most rows: only the names that stay can be taken, and they are looked up
// on their own. An unselected row and a hidden name still block, a row that keeps its name is
// the same-name case, and a row's old name is free once the run moves it away.
TEST(PreviewMarks, RunMovingMostRowsMarksWhatStays)
{
    Rows names;
    for (int i = 0; i < 30; ++i)
        names.push_back((i < 10 ? "a0" : "a") + std::to_string(i));
    names.insert(names.end(), {"b03", "b08", "c11"});
    const DirectoryListing listing = listingOf(names, {".x", "b05"});
    std::vector<char> selected(names.size(), 1);
    selected[30] = 0; // b03
    std::vector<std::uint8_t> expected(32, 0);
    expected[3] = T; // onto b03, which is not renamed
    expected[5] = T; // onto the hidden b05
    expected[8] = S; // onto b08, which keeps its name
    for (WorkerPool *pool : {static_cast<WorkerPool *>(nullptr), &WorkerPool::shared()}) {
        const Preview p = previewOf("c-\"a\"-\"b\"|c-\"c\"-\"a\"", listing, selected, false, pool);
        EXPECT_EQ(p.rows[31], "a11");
        EXPECT_EQ(p.marks, expected) << ::testing::PrintToString(p.rows.toStrings());
    }
}

// Enough distinct names that the tables' slots fill and many names pass slots of others:
// nothing is marked, whether every row moves or a few move and the rest keep their names.
TEST(PreviewMarks, ManyDistinctNamesMarkNothing)
{
    Rows names;
    for (int i = 0; i < 300000; ++i)
        names.push_back("f" + std::to_string(i));
    const DirectoryListing listing = listingOf(names);
    const std::vector<char> selected(names.size(), 1);
    for (const char *controlString : {"*<x>", "r-'0$'-'z'"}) {
        for (WorkerPool *pool : {static_cast<WorkerPool *>(nullptr), &WorkerPool::shared()}) {
            const Preview p = previewOf(controlString, listing, selected, false, pool);
            ASSERT_EQ(p.rows.size(), names.size()) << controlString;
            EXPECT_EQ(p.rows[10], std::string(controlString[0] == '*' ? "f10x" : "f1z"));
            EXPECT_EQ(std::count(p.marks.begin(), p.marks.end(), 0), std::ptrdiff_t(names.size()))
                << controlString;
        }
    }
}

// A shift by one over enough rows that threads share out the rows and the names: each row
// waits for the next one's name, across slices and parts, up to the end of the chain.
TEST(PreviewMarks, LongChainsAcrossThreads)
{
    const int n = 12000;
    Rows names;
    for (int i = 1; i <= n; ++i)
        names.push_back(std::to_string(i) + ".txt");
    const DirectoryListing listing = listingOf(names);
    WorkerPool pool(4);
    std::vector<char> selected(n, 1);
    for (WorkerPool *threads : {static_cast<WorkerPool *>(nullptr), &pool}) {
        // Every row moves: the last one's new name is free, and so is the chain.
        const Preview free = previewOf("n(2)<.txt>!", listing, selected, false, threads);
        ASSERT_EQ(free.rows[n - 1], std::to_string(n + 1) + ".txt");
        EXPECT_EQ(std::count(free.marks.begin(), free.marks.end(), 0), n);
    }
    // The last row stays: the one before meets it, and every row before waits in vain.
    selected[n - 1] = 0;
    std::vector<std::uint8_t> blocked(n - 1, K);
    blocked[n - 2] = T;
    for (WorkerPool *threads : {static_cast<WorkerPool *>(nullptr), &pool})
        EXPECT_EQ(previewOf("n(2)<.txt>!", listing, selected, false, threads).marks, blocked);
}

// Half the rows onto one name, the others in pairs onto names of their own, so that one part
// of the names holds far more rows than the rest: the first row of each name gets it.
TEST(PreviewMarks, CrowdedNameAcrossThreads)
{
    const int n = 12000;
    Rows names;
    std::vector<std::uint8_t> expected(n, 0);
    for (int i = 0; i < n; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "%05d", i);
        names.push_back(number + (i % 2 ? "p" + std::to_string(i / 4) : std::string("same")));
        expected[i] = (i % 2 == 0 && i > 0) || i % 4 == 3 ? S : 0;
    }
    const DirectoryListing listing = listingOf(names);
    const std::vector<char> selected(n, 1);
    WorkerPool pool(4);
    for (WorkerPool *threads : {static_cast<WorkerPool *>(nullptr), &pool}) {
        const Preview p = previewOf("-----*", listing, selected, false, threads);
        ASSERT_EQ(p.rows[3], "p0");
        EXPECT_EQ(p.marks, expected);
    }
}

// Tagged files on disk, to see the tag element read each row's own file.
class TaggedDirectory : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string base = ::testing::TempDir() + "previewXXXXXX";
        ASSERT_NE(::mkdtemp(base.data()), nullptr);
        root = base;
    }
    void TearDown() override
    {
        for (const std::string &f : files)
            std::remove(f.c_str());
        for (auto it = dirs.rbegin(); it != dirs.rend(); ++it)
            ::rmdir(it->c_str());
        ::rmdir(root.c_str());
    }
    void tagged(const std::string &path, const std::string &title, const std::string &artist)
    {
        std::string trailer(128, '\0');
        trailer.replace(0, 3, "TAG");
        trailer.replace(3, title.size(), title);
        trailer.replace(33, artist.size(), artist);
        FILE *f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(trailer.data(), 1, trailer.size(), f);
        std::fclose(f);
        files.push_back(path);
    }
    std::string root;
    std::vector<std::string> files;
    std::vector<std::string> dirs;
};

// The engine gets each entry's own directory: the tag element reads the file at that path.
TEST_F(TaggedDirectory, TagComesFromTheEntrysDirectory)
{
    const std::string sub = root + "/sub";
    ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
    dirs.push_back(sub);
    tagged(root + "/song.mp3", "Top", "A");
    tagged(sub + "/song.mp3", "Below", "B");

    const DirectoryListing listing = listDirectory(root, true);
    const Preview result = previewOf("Tt<.mp3>!", listing, {1, 1}, false);
    EXPECT_FALSE(result.rejected);
    EXPECT_EQ(result.rows.toStrings(), (Rows{"Top.mp3", "Below.mp3"}));
}

// Threads share the rows out in slices, each with its own engine: the rows, counters, tags and
// rejections must be exactly those of one engine walking all rows.
TEST_F(TaggedDirectory, ThreadsGiveTheRowsOfOneEngine)
{
    for (int i = 0; i < 6000; ++i) {
        const std::string n = std::to_string(i);
        if (i % 7 == 3)
            tagged(root + "/" + n, "t" + n, "a" + n); // no ".mp3": ".*" fails on these
        else
            tagged(root + "/" + n + (i % 2 ? ".mp3" : ".MP3"), "Title " + n, "Artist");
    }
    const DirectoryListing listing = listDirectory(root, false);
    ASSERT_EQ(listing.size(), 6000u);
    std::vector<char> scattered(listing.size());
    for (size_t r = 0; r < scattered.size(); ++r)
        scattered[r] = listing.names[r].find('.') != std::string_view::npos && r % 5 != 1;
    std::vector<char> all(listing.size(), 1);
    std::vector<char> none(listing.size(), 0);
    std::vector<char> onlyTagless(listing.size(), 0);
    for (size_t r = 0; r < listing.size(); ++r)
        onlyTagless[r] = listing.names[r].find('.') == std::string_view::npos;

    WorkerPool pool(5);
    const char *const controlStrings[] = {"n(1)<_>*",   "c-\"_\"-\" \"|awl|n(1)< - >*",
                                          "Ta<->Tt*",   "Tt<->N(7)*",
                                          "+++++*",     ".*<x>!",
                                          "",           "q(",
                                          "au|*<.bak>", "<.>*",
                                          "<same>!"}; // every row to one name
    const std::vector<char> *masks[] = {&all, &scattered, &none, &onlyTagless};
    for (const char *cs : controlStrings) {
        for (size_t m = 0; m < 4; ++m) {
            const std::vector<char> *mask = masks[m];
            for (bool showUnselected : {false, true}) {
                const Preview one = previewOf(cs, listing, *mask, showUnselected);
                const Preview many = previewOf(cs, listing, *mask, showUnselected, &pool);
                const std::string what = std::string(cs) + " mask " + std::to_string(m) +
                                         (showUnselected ? " shown" : "");
                EXPECT_EQ(many.rejected, one.rejected) << what;
                EXPECT_TRUE(many.rows == one.rows) << what;
                EXPECT_EQ(many.marks, one.marks) << what;
                if (!many.rejected) {
                    EXPECT_GT(many.rows.segmentCount(), 1u) << what;
                }
            }
        }
    }
    // Some of these must really differ between rows, or the comparison proves little.
    const Preview tags = previewOf("Ta<->Tt*", listing, all, false, &pool);
    ASSERT_FALSE(tags.rejected);
    EXPECT_EQ(tags.rows[0], "Artist-Title 00.MP3");
    EXPECT_TRUE(previewOf(".*<x>!", listing, all, false, &pool).rejected);
    EXPECT_FALSE(previewOf(".*<x>!", listing, scattered, false, &pool).rejected);
}

} // namespace
