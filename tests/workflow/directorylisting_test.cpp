#include "workflow/core/directorylisting.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Removes a tree through directory descriptors, so that paths longer than the system allows
// can go too.
void removeTree(int parent, const char *name)
{
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd >= 0) {
        DIR *dir = ::fdopendir(fd);
        std::vector<std::string> names;
        while (const dirent *e = ::readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.emplace_back(e->d_name);
        for (const std::string &n : names)
            if (::unlinkat(fd, n.c_str(), 0) != 0)
                removeTree(fd, n.c_str());
        ::closedir(dir);
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

class ListingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "listingXXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { removeTree(AT_FDCWD, root.c_str()); }

    void file(const std::string &name) const
    {
        const int fd = ::open((root + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0) << name;
        ::close(fd);
    }
    void dir(const std::string &name) const { ASSERT_EQ(::mkdir((root + "/" + name).c_str(), 0755), 0); }
    void link(const std::string &target, const std::string &name) const
    {
        ASSERT_EQ(::symlink(target.c_str(), (root + "/" + name).c_str()), 0);
    }

    std::string root;
};

std::vector<std::string> directoriesOf(const DirectoryListing &listing)
{
    std::vector<std::string> out;
    for (size_t row = 0; row < listing.names.size(); ++row)
        out.push_back(listing.directoryOf(row));
    return out;
}

using Names = std::vector<std::string>;

TEST_F(ListingTest, FlatReadListsFilesAndDirectoriesByNameIgnoringCase)
{
    file("c.txt");
    file("B.txt");
    file("a.txt");
    dir("b");
    file("b/x.txt");
    file(".hidden");
    dir(".config");
    ASSERT_EQ(::mkfifo((root + "/pipe").c_str(), 0644), 0);
    link("nowhere", "broken");
    link("a.txt", "alias");
    link("b", "linked");
    file("caf\xe9.txt"); // not UTF-8: still a name to rename

    const DirectoryListing listing = listDirectory(root, false);
    ASSERT_TRUE(listing.readable());
    EXPECT_EQ(listing.names, (Names{"a.txt", "alias", "b", "B.txt", "c.txt", "caf\xe9.txt", "linked"}));
    EXPECT_EQ(listing.directoryRows, (std::vector<int>{2, 6}));
    EXPECT_EQ(directoriesOf(listing), Names(7, root));
    ASSERT_EQ(listing.reads.size(), 1u);
    EXPECT_EQ(listing.reads[0].path, root);
}

TEST_F(ListingTest, RecursiveReadPutsSubdirectoryFilesInPlaceAndSkipsLinkedDirectories)
{
    file("a.txt");
    dir("b");
    file("b/x.txt");
    dir("b/deeper");
    file("b/deeper/y.txt");
    file("b/z.txt");
    file("c.txt");
    link("b", "linked");
    dir("empty");

    const DirectoryListing listing = listDirectory(root + "/", true);
    ASSERT_TRUE(listing.readable());
    // b's own order is deeper, x.txt, z.txt.
    EXPECT_EQ(listing.names, (Names{"a.txt", "y.txt", "x.txt", "z.txt", "c.txt"}));
    EXPECT_EQ(directoriesOf(listing),
              (Names{root + "/", root + "//b/deeper", root + "//b", root + "//b", root + "/"}));
    EXPECT_TRUE(listing.directoryRows.empty());
    ASSERT_EQ(listing.reads.size(), 4u); // top, b, b/deeper, empty; never the link
    EXPECT_EQ(listing.reads[3].path, root + "//empty");
}

TEST_F(ListingTest, EmptyDirectoryIsReadableAndEmpty)
{
    const DirectoryListing listing = listDirectory(root, false);
    EXPECT_TRUE(listing.readable());
    EXPECT_TRUE(listing.names.empty());
    EXPECT_TRUE(listing.directoryRows.empty());
}

TEST_F(ListingTest, PathsThatAreNoReadableDirectoryFail)
{
    file("plain");
    for (const std::string &path : {root + "/missing", root + "/plain", std::string()}) {
        const DirectoryListing listing = listDirectory(path, true);
        EXPECT_FALSE(listing.readable()) << path;
        EXPECT_TRUE(listing.names.empty()) << path;
        ASSERT_EQ(listing.reads.size(), 1u);
        EXPECT_EQ(listing.reads[0].path, path);
    }
}

// Runs as root in CI, where permission bits do not stop a read; a subdirectory whose path is
// longer than the system accepts cannot be opened by anyone.
TEST_F(ListingTest, RecursiveReadReportsAnUnreadableSubdirectoryAndGoesOn)
{
    file("a.txt");
    file("z.txt");
    const std::string part(200, 'd');
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    std::string deep = root;
    for (int level = 0; level < 25; ++level) {
        ASSERT_EQ(::mkdirat(fd, part.c_str(), 0755), 0);
        const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
        deep += "/" + part;
    }
    const int f = ::openat(fd, "lost.txt", O_CREAT | O_WRONLY, 0644);
    ::close(f);
    ::close(fd);

    const DirectoryListing listing = listDirectory(root, true);
    ASSERT_TRUE(listing.readable());
    EXPECT_EQ(listing.names, (Names{"a.txt", "z.txt"}));
    std::vector<std::string> unreadable;
    for (const DirectoryListing::Read &read : listing.reads)
        if (!read.readable)
            unreadable.push_back(read.path);
    ASSERT_EQ(unreadable.size(), 1u);
    EXPECT_GT(unreadable[0].size(), size_t(4096));
    EXPECT_EQ(deep.compare(0, unreadable[0].size(), unreadable[0]), 0);
}

struct OrderCase {
    const char *what;
    std::string before;
    std::string after;
};

class NameOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(NameOrderTest, ComesFirst)
{
    EXPECT_TRUE(nameLess(GetParam().before, GetParam().after)) << GetParam().what;
    EXPECT_FALSE(nameLess(GetParam().after, GetParam().before)) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameOrderTest,
    ::testing::Values(OrderCase{"case ignored", "a.txt", "B.txt"},
                      OrderCase{"case ignored the other way", "B.txt", "c.txt"},
                      OrderCase{"tie broken by bytes", "A.txt", "a.txt"},
                      OrderCase{"underscore before letters, as lower case", "_x", "a"},
                      OrderCase{"prefix first", "abc", "abcd"},
                      OrderCase{"accented capital folds", "\xc3\xa1z", "\xc3\x81zz"},
                      OrderCase{"non-ASCII after ASCII", "zz", "\xc3\xa1rea"},
                      OrderCase{"digits before letters", "10", "a"}));

} // namespace
