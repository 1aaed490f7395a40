/*
 * Checks planOpen, which turns the paths a user gives into the directories to read, and selects(),
 * which then decides whether an entry found by such a read was asked for. Paths in one directory
 * share one read, which either takes everything or lists names; paths that cannot be resolved go
 * to missing. Each test works on a fresh tree on disk.
 */
#include "workflow/core/openplan.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// D holds a/ (x.mp3, y.mp3, w.txt), b/ (z.txt) and the file top.txt.
class OpenPlanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "openplanXXXXXX";
        // mkdtemp writes the final name over the X's in the buffer, so root can be taken from it
        // only afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        for (const char *d : {"a", "b"})
            ASSERT_EQ(::mkdir((root + "/" + d).c_str(), 0755), 0);
        for (const char *f : {"a/x.mp3", "a/y.mp3", "a/w.txt", "b/z.txt", "top.txt"}) {
            const int fd = ::open((root + "/" + f).c_str(), O_CREAT | O_WRONLY, 0644);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
    }
    void TearDown() override { EXPECT_EQ(std::system(("rm -rf '" + root + "'").c_str()), 0); }

    // Has no trailing slash, whereas a plan spells its directories with one.
    std::string root;
};

TEST_F(OpenPlanTest, DirectoryIsReadWholeAndSpelledAsTheTreeDoes)
{
    for (const std::string &given : {root + "/a", root + "/a/"}) {
        const OpenPlan plan = planOpen({given}, "/elsewhere");
        ASSERT_EQ(plan.reads.size(), 1u) << given;
        EXPECT_EQ(plan.reads[0].directory, root + "/a/");
        EXPECT_TRUE(plan.reads[0].wholeDirectory);
        EXPECT_TRUE(plan.missing.empty());
        EXPECT_TRUE(plan.selects(root + "/a/", "anything"));
        EXPECT_TRUE(plan.selects(root + "/a//sub", "deeper.txt")); // as a recursive read names it
        EXPECT_FALSE(plan.selects(root + "/b/", "z.txt"));
        // Giving a directory selects what is in it, not its own entry in the parent.
        EXPECT_FALSE(plan.selects(root + "/", "a"));
    }
}

TEST_F(OpenPlanTest, FilesReadTheirDirectoryAndSelectOnlyThemselves)
{
    const OpenPlan plan = planOpen({root + "/a/x.mp3", root + "/a/y.mp3"}, "/");
    ASSERT_EQ(plan.reads.size(), 1u);
    EXPECT_EQ(plan.reads[0].directory, root + "/a/");
    EXPECT_FALSE(plan.reads[0].wholeDirectory);
    EXPECT_EQ(plan.reads[0].names, (Names{"x.mp3", "y.mp3"}));
    EXPECT_TRUE(plan.selects(root + "/a/", "y.mp3"));
    EXPECT_FALSE(plan.selects(root + "/a/", "w.txt"));
    // A listed name counts only directly in its directory, not in a subdirectory.
    EXPECT_FALSE(plan.selects(root + "/a//sub", "y.mp3"));
}

TEST_F(OpenPlanTest, SeveralDirectoriesInTheOrderFirstNamed)
{
    const OpenPlan plan =
        planOpen({root + "/b/z.txt", root + "/a/x.mp3", root + "/b/z.txt", root + "/top.txt"}, "/");
    ASSERT_EQ(plan.reads.size(), 3u);
    EXPECT_EQ(plan.reads[0].directory, root + "/b/");
    EXPECT_EQ(plan.reads[0].names, Names{"z.txt"}); // named twice, listed once
    EXPECT_EQ(plan.reads[1].directory, root + "/a/");
    EXPECT_EQ(plan.reads[2].directory, root + "/");
    EXPECT_EQ(plan.reads[2].names, Names{"top.txt"});
}

TEST_F(OpenPlanTest, DirectoryGivenBesideOneOfItsFilesSelectsAll)
{
    // The file comes first, so its read has to be widened to the whole directory instead of a
    // second one being added.
    const OpenPlan plan = planOpen({root + "/a/x.mp3", root + "/a"}, "/");
    ASSERT_EQ(plan.reads.size(), 1u);
    EXPECT_TRUE(plan.reads[0].wholeDirectory);
    EXPECT_TRUE(plan.selects(root + "/a/", "w.txt"));
}

TEST_F(OpenPlanTest, RelativePathsAreTakenFromTheWorkingDirectory)
{
    // With a null buffer getcwd allocates the result, which is why it is freed below.
    char *before = ::getcwd(nullptr, 0);
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(::chdir(root.c_str()), 0);
    const OpenPlan plan = planOpen({"a/x.mp3", "b", "top.txt"}, root);
    // Goes back before the plan is checked, so that a failed check cannot leave later tests in a
    // directory that TearDown removes.
    ASSERT_EQ(::chdir(before), 0);
    std::free(before);
    ASSERT_EQ(plan.reads.size(), 3u);
    EXPECT_EQ(plan.reads[0].directory, root + "/a/");
    EXPECT_EQ(plan.reads[1].directory, root + "/b/");
    EXPECT_EQ(plan.reads[2].directory, root + "/");
    EXPECT_EQ(plan.reads[2].names, Names{"top.txt"});
}

TEST_F(OpenPlanTest, MissingPathsAreReportedAndReadNothing)
{
    const OpenPlan plan =
        planOpen({root + "/gone", root + "/a/x.mp3", root + "/top.txt/", ""}, "/");
    // The trailing slash asks for a directory and top.txt is a file, so that path is missing too.
    // Missing paths keep their order and exact spelling.
    EXPECT_EQ(plan.missing, (Names{root + "/gone", root + "/top.txt/", ""}));
    ASSERT_EQ(plan.reads.size(), 1u);
    EXPECT_EQ(plan.reads[0].names, Names{"x.mp3"});
}

TEST_F(OpenPlanTest, NamesAreBytes)
{
    // The byte \xe9 before a space is not valid UTF-8, and \x01 is a control character; both must
    // come through unchanged.
    const std::string name = "caf\xe9 \x01.txt";
    const int fd = ::open((root + "/a/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const OpenPlan plan = planOpen({root + "/a/" + name}, "/");
    ASSERT_EQ(plan.reads.size(), 1u);
    EXPECT_EQ(plan.reads[0].names, Names{name});
}

} // namespace
