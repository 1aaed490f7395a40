#include "workflow/core/preview.h"

#include "engine/controlstringengine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using Rows = std::vector<std::string>;

QByteArrayList sameDirectory(size_t n, const char *dir = "/music")
{
    QByteArrayList out;
    for (size_t i = 0; i < n; ++i)
        out.append(QByteArray(dir));
    return out;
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
    const PreviewResult result = computePreview(c.controlString, c.names, sameDirectory(c.names.size()),
                                                c.selected, c.showUnselected);
    EXPECT_FALSE(result.rejected) << c.what;
    EXPECT_EQ(result.rows, c.rows) << c.what;
}

const Rows five{"a", "b", "c", "d", "e"};

INSTANTIATE_TEST_SUITE_P(
    Counters, PreviewTest,
    ::testing::Values(
        PreviewCase{"counter counts selected rows only", "n(1)<_>*", five, {0, 1, 0, 1, 0}, false,
                    {"1_b", "2_d"}},
        PreviewCase{"unselected rows keep their names in place", "n(1)<_>*", five, {0, 1, 0, 1, 0},
                    true, {"a", "1_b", "c", "2_d", "e"}},
        PreviewCase{"nothing selected, nothing shown", "n(1)<_>*", five, {0, 0, 0, 0, 0}, false, {}},
        PreviewCase{"empty control string passes names through", "", {"x.mp3", "Y Z"}, {1, 1},
                    false, {"x.mp3", "Y Z"}},
        PreviewCase{"no result still advances the counter", "+++n(1)*", {"ab", "abcd", "abcde"},
                    {1, 1, 1}, false, {std::string(ControlStringEngine::noResult), "abc2d", "abc3de"}},
        PreviewCase{"names outside ASCII and invalid bytes", "au", {"caf\xc3\xa9", "caf\xe9"},
                    {1, 1}, false, {"CAF\xc3\x89", "CAF\xe9"}},
        PreviewCase{"a mask shorter than the list leaves the rest unselected", "au", five, {1}, true,
                    {"A", "b", "c", "d", "e"}}));

TEST(PreviewRejection, RejectedAtTheThirdEntryShowsNoRows)
{
    // ".*" needs a dot; the third name has none.
    const Rows names{"a.txt", "b.txt", "c", "d.txt"};
    const PreviewResult result = computePreview(".*<x>!", names, sameDirectory(4), {1, 1, 1, 1}, true);
    EXPECT_TRUE(result.rejected);
    EXPECT_TRUE(result.rows.empty());

    const PreviewResult without = computePreview(".*<x>!", names, sameDirectory(4), {1, 1, 0, 1}, true);
    EXPECT_FALSE(without.rejected);
    EXPECT_EQ(without.rows, (Rows{"a.x", "b.x", "c", "d.x"}));
}

TEST(PreviewRejection, NothingSelectedNeverAsksTheEngine)
{
    const PreviewResult result = computePreview("q(", {"a", "b"}, sameDirectory(2), {0, 0}, false);
    EXPECT_FALSE(result.rejected);
    EXPECT_TRUE(result.rows.empty());
}

// The engine gets each entry's own directory: the tag element reads the file at that path.
TEST(PreviewPaths, TagComesFromTheEntrysDirectory)
{
    std::string base = ::testing::TempDir() + "previewXXXXXX";
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    const auto tagged = [](const std::string &path, const std::string &title) {
        std::string trailer(128, '\0');
        trailer.replace(0, 3, "TAG");
        trailer.replace(3, title.size(), title);
        FILE *f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(trailer.data(), 1, trailer.size(), f);
        std::fclose(f);
    };
    const std::string sub = base + "/sub";
    ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
    tagged(base + "/song.mp3", "Top");
    tagged(sub + "/song.mp3", "Below");

    QByteArrayList dirs{QByteArray::fromStdString(base), QByteArray::fromStdString(sub)};
    const PreviewResult result =
        computePreview("Tt<.mp3>!", {"song.mp3", "song.mp3"}, dirs, {1, 1}, false);
    EXPECT_FALSE(result.rejected);
    EXPECT_EQ(result.rows, (Rows{"Top.mp3", "Below.mp3"}));

    std::remove((sub + "/song.mp3").c_str());
    std::remove((base + "/song.mp3").c_str());
    ::rmdir(sub.c_str());
    ::rmdir(base.c_str());
}

} // namespace
