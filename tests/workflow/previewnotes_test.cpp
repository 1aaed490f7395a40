// The preview's notes: rows whose date taken fell back to the file's date, over real files.
#include "workflow/core/preview.h"

#include "../engine/tagfiles.h"
#include "workflow/core/rownote.h"
#include "workflow/core/workerpool.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

class PreviewNotes : public testing::Test {
protected:
    // Names sort as made: photo-0000.jpg … with a date taken on every hundredth, plain text
    // files (which hold none) between, enough rows for the pool to slice.
    static constexpr std::size_t files = 4500;
    static bool dated(std::size_t i) { return i % 100 == 7; }

    // Made once for the suite: thousands of files.
    static void SetUpTestSuite()
    {
        dir = new TempDir;
        for (std::size_t i = 0; i < files; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "photo-%04zu.jpg", i);
            if (!dated(i)) {
                dir->write(name, "not an image");
                continue;
            }
            Exiv2::Image::AutoPtr image =
                Exiv2::ImageFactory::create(Exiv2::ImageType::jpeg, dir->path(name));
            image->exifData()["Exif.Photo.DateTimeOriginal"] = "2023:06:01 09:08:07";
            image->writeMetadata();
        }
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        listing = listDirectory(dir->path(""), false);
        ASSERT_EQ(listing.size(), files);
    }
    void TearDown() override
    {
        unsetenv("TZ");
        tzset();
    }
    Preview preview(const char *controlString, const std::vector<char> &selected,
                    bool showUnselected, bool withMarks = true)
    {
        Preview out;
        computePreview(out, controlString, listing, selected, showUnselected, withMarks, &pool);
        return out;
    }

    static inline TempDir *dir = nullptr;
    DirectoryListing listing;
    WorkerPool pool{4};
};

TEST_F(PreviewNotes, aRowWithoutDateTakenIsNotedAndNotMarked)
{
    // Every third row selected: shown in place, or only the selected ones in turn.
    std::vector<char> someRows(files, 0);
    for (std::size_t i = 0; i < files; i += 3)
        someRows[i] = 1;
    const struct {
        const char *what;
        std::vector<char> selected;
        bool showUnselected;
        bool withMarks;
    } cases[] = {
        {"every row", std::vector<char>(files, 1), false, true},
        {"some rows, all shown", someRows, true, true},
        {"some rows, selected shown", someRows, false, true},
        {"without marks", someRows, false, false},
    };
    for (const auto &c : cases) {
        const Preview out = preview("E(%Y)<_>*", c.selected, c.showUnselected, c.withMarks);
        ASSERT_FALSE(out.rejected) << c.what;
        ASSERT_EQ(out.notes.size(), out.rows.size()) << c.what;
        std::size_t shown = 0;
        for (std::size_t i = 0; i < files; ++i) {
            if (!c.selected[i] && !c.showUnselected)
                continue;
            const std::uint8_t expected = c.selected[i] && !dated(i) ? NoteFileDate : 0;
            EXPECT_EQ(out.notes[shown], expected) << c.what << ": " << out.rows[shown];
            if (c.withMarks) {
                EXPECT_EQ(out.marks[shown], 0) << c.what << ": a note is no conflict";
            }
            ++shown;
        }
        EXPECT_EQ(shown, out.rows.size()) << c.what;
    }
}

TEST_F(PreviewNotes, onlyADateTakenThatFellBackIsNoted)
{
    const std::vector<char> all(files, 1);
    for (const char *controlString : {"D(%Y)<_>*", "<x>*", "*"})
        EXPECT_TRUE(preview(controlString, all, false).notes.empty()) << controlString;
    // A refused control string shows no rows, and no notes either.
    const Preview refused = preview("E(%Q)*", all, false);
    EXPECT_TRUE(refused.rejected);
    EXPECT_TRUE(refused.notes.empty());
}

} // namespace
