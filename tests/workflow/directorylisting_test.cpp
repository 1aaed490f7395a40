/*
 * Checks how directories are read into a listing, on real trees that the fixture's tests build
 * under a temporary root and that are removed afterwards. A test makes files, folders and links,
 * calls listDirectory() and compares the names, their order, their directories, their inodes and
 * the record kept of each read. Two hooks imitate what a real file system does not do on demand,
 * odd inodes and failing system calls; they stay set until reset to nullptr, so tests do that
 * before they end. Sorting is held against std::sort with nameLess, and nameLess itself is checked
 * pair by pair at the end.
 */
#include "workflow/core/directorylisting.h"

#include "workflow/core/directoryentries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// Removes a tree through directory descriptors, so that paths longer than the system allows
// can go too.
void removeTree(int parent, const char *name)
{
    // A link is not entered, so the removal stays inside the tree.
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd >= 0) {
        // The stream takes over fd, which stays usable for the removals until closedir() closes
        // both. One descriptor is open per level.
        DIR *dir = ::fdopendir(fd);
        // Collected first, since removing entries while readdir() runs leaves open which ones it
        // still returns.
        std::vector<std::string> names;
        while (const dirent *e = ::readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.emplace_back(e->d_name);
        // unlinkat() without a flag refuses directories; a name it cannot remove is taken for one
        // and emptied by the recursive call.
        for (const std::string &n : names)
            if (::unlinkat(fd, n.c_str(), 0) != 0)
                removeTree(fd, n.c_str());
        ::closedir(dir);
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

// Gives a test an empty directory of its own and helpers that take names below it. A check failing
// inside a helper ends the helper, not the test, which goes on with the failure noted.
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
    void dir(const std::string &name) const
    {
        ASSERT_EQ(::mkdir((root + "/" + name).c_str(), 0755), 0);
    }
    // The target is stored as written, need not exist and is resolved from the link's own folder.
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
    // Neither a file nor a directory, so the pipe is left out, as are the dot names and the broken
    // link.
    ASSERT_EQ(::mkfifo((root + "/pipe").c_str(), 0644), 0);
    link("nowhere", "broken");
    link("a.txt", "alias");
    link("b", "linked");
    file("caf\xe9.txt"); // not UTF-8: still a name to rename

    const DirectoryListing listing = listDirectory(root, false);
    ASSERT_TRUE(listing.readable());
    EXPECT_EQ(listing.names.toStrings(),
              (Names{"a.txt", "alias", "b", "B.txt", "c.txt", "caf\xe9.txt", "linked"}));
    // Rows 2 and 6 are b and linked: a link to a directory counts as a directory.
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

    // The slash at the end stays in the paths and joining b adds another, hence "//b" below. b's
    // files stand where b itself sorts, between a.txt and c.txt.
    const DirectoryListing listing = listDirectory(root + "/", true);
    ASSERT_TRUE(listing.readable());
    // b's own order is deeper, x.txt, z.txt.
    EXPECT_EQ(listing.names.toStrings(), (Names{"a.txt", "y.txt", "x.txt", "z.txt", "c.txt"}));
    EXPECT_EQ(directoriesOf(listing),
              (Names{root + "/", root + "//b/deeper", root + "//b", root + "//b", root + "/"}));
    // A recursive read gives no rows to directories; they show in reads.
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
        // The failed read is still recorded, with the path as given, even the empty one.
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
    // 25 levels of 201 characters, slash included, make 5025, past the 4096 the system takes for a
    // path.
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
    EXPECT_EQ(listing.names.toStrings(), (Names{"a.txt", "z.txt"}));
    std::vector<std::string> unreadable;
    for (const DirectoryListing::Read &read : listing.reads)
        if (!read.readable)
            unreadable.push_back(read.path);
    // One only: nothing below the first directory that cannot be opened is looked at. With a root
    // of 18 characters, 20 levels give 4038 and still open; the 21st gives 4239 and does not.
    ASSERT_EQ(unreadable.size(), 1u);
    EXPECT_GT(unreadable[0].size(), size_t(4096));
    EXPECT_EQ(deep.compare(0, unreadable[0].size(), unreadable[0]), 0);
}

// The identities a rename run checks before it renames: each row's inode and the directory's
// device and inode when it was read.
TEST_F(ListingTest, RowsCarryTheirInodeAndTheDirectorysIdentity)
{
    file("a.txt");
    dir("b");
    file("b/x.txt");
    ASSERT_EQ(::link((root + "/a.txt").c_str(), (root + "/hard").c_str()), 0);

    const DirectoryListing listing = listDirectory(root, true);
    ASSERT_EQ(listing.names.toStrings(), (Names{"a.txt", "x.txt", "hard"}));
    for (size_t row = 0; row < listing.size(); ++row) {
        struct stat st;
        const std::string path = listing.directoryOf(row) + "/" + std::string(listing.names[row]);
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_EQ(listing.inodes[row], st.st_ino) << path;
        struct stat dirSt;
        ASSERT_EQ(::stat(listing.directoryOf(row).c_str(), &dirSt), 0);
        EXPECT_EQ(listing.readOfRow(row).device, dirSt.st_dev) << path;
        EXPECT_EQ(listing.readOfRow(row).inode, dirSt.st_ino) << path;
    }
    EXPECT_EQ(listing.inodes[0], listing.inodes[2]); // two names of one file
    EXPECT_NE(listing.readOfRow(0).inode, listing.readOfRow(1).inode);
}

// Where readdir's inodes are not stat's (exfat-fuse says 4294967295 for every entry), the
// listing gives none and the run looks each up; a mount point's own inode is no such sign.
TEST_F(ListingTest, InodesThatAreNotStatsAreLeftUnknown)
{
    file("a.txt");
    file("b.txt");
    dir("d");
    for (const bool exfatLike : {false, true}) {
        SCOPED_TRACE(exfatLike ? "exfat-like" : "real");
        // The hook stands between readdir's inode and the listing; the first round passes it on
        // unchanged, the second gives every entry the same number.
        directoryentries::hooks::reportedInode = [exfatLike](std::uint64_t ino) {
            return exfatLike ? std::uint64_t(4294967295u) : ino;
        };
        const DirectoryListing listing = listDirectory(root, false);
        // Reset before the checks, since a failing ASSERT returns and would leave the hook set for
        // later tests.
        directoryentries::hooks::reportedInode = nullptr;
        ASSERT_EQ(listing.size(), 3u);
        for (size_t row = 0; row < listing.size(); ++row) {
            struct stat st;
            ASSERT_EQ(::lstat((root + "/" + std::string(listing.names[row])).c_str(), &st), 0);
            // 0 stands for an unknown inode.
            EXPECT_EQ(listing.inodes[row], exfatLike ? 0 : st.st_ino) << row;
        }
        EXPECT_GE(listing.reads[0].readAt, 1);
    }
    // Directories whose inodes differ, as mount points' do, are passed over for a file.
    std::set<std::uint64_t> directories;
    for (int i = 0; i < 20; ++i) {
        dir("m" + std::to_string(i));
        struct stat st;
        ASSERT_EQ(::stat((root + "/m" + std::to_string(i)).c_str(), &st), 0);
        directories.insert(st.st_ino);
    }
    // The m folders now report an inode one too high, while a.txt, b.txt and d report the true
    // one.
    directoryentries::hooks::reportedInode = [&](std::uint64_t ino) {
        return directories.count(ino) ? ino + 1 : ino;
    };
    const DirectoryListing listing = listDirectory(root, false);
    directoryentries::hooks::reportedInode = nullptr;
    std::size_t known = 0;
    for (size_t row = 0; row < listing.size(); ++row)
        known += listing.inodes[row] != 0;
    // Two files, d and the 20 m folders. All are known, because the mismatch of a folder does not
    // discredit the rest.
    EXPECT_EQ(known, 23u);
}

// A read that fails at any of its system calls, the first or one made ahead on the reading
// thread of a large directory, fails the whole read with its error: a directory read in part
// is never taken for read. Without a failure every entry comes, each once.
TEST_F(ListingTest, AReadFailingAtAnyCallFailsWhole)
{
    for (int i = 0; i < 30000; ++i)
        file("entry-with-a-longer-name-" + std::to_string(i));
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Atomic because calls may come from the reading thread as well.
    std::atomic<int> calls{0};
    int failAt = -1;
    directoryentries::hooks::getdents = [&](int dir, char *buffer, std::size_t size) -> ssize_t {
        // calls++ gives the number before counting, so failAt = 0 fails the first call and -1
        // fails none. Both variables are captured by reference and change between runs.
        if (calls++ == failAt) {
            errno = EIO;
            return -1;
        }
        return ::getdents64(dir, buffer, size);
    };
    std::set<std::string> seen;
    std::size_t count = 0;
    // Clears what the last run left. The same descriptor serves every run, so the reader has to
    // start at the directory's beginning wherever the last run stopped.
    const auto read = [&] {
        seen.clear();
        count = 0;
        calls = 0;
        errno = 0;
        return readDirectoryEntries(fd, [&](const DirectoryEntry &e) {
            seen.emplace(e.name);
            ++count;
        });
    };
    ASSERT_TRUE(read());
    const int whole = calls.load();
    ASSERT_GE(whole, 4) << "the directory spans several buffers";
    EXPECT_EQ(count, 30000u);
    EXPECT_EQ(seen.size(), 30000u);
    // The loop variable is the one the hook reads, so each round fails one call further on, up to
    // the last.
    for (failAt = 0; failAt < whole; ++failAt) {
        SCOPED_TRACE(failAt);
        EXPECT_FALSE(read());
        // errno belongs to a thread, so an error met on the reading thread has to be carried over
        // to this one.
        EXPECT_EQ(errno, EIO);
    }
    // Stopped after its first buffer, it is not read to its end either.
    failAt = -1;
    int asked = 0;
    EXPECT_FALSE(readDirectoryEntries(
        fd, [](const DirectoryEntry &) {}, [&] { return ++asked > 1; }));
    directoryentries::hooks::getdents = nullptr;
    ::close(fd);
}

// What a directory holds, listed or not, is known without another system call.
TEST_F(ListingTest, FindKnowsEveryNameTheDirectoryHeld)
{
    file("a.txt");
    file(".hidden");
    dir("sub");
    file("sub/a.txt");
    ASSERT_EQ(::mkfifo((root + "/pipe").c_str(), 0644), 0);
    link("nowhere", "broken");
    link("sub", "linked");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = root + "/sock";
    // sun_path is short, so a long temporary path skips the socket. The strict comparison leaves
    // room for the closing zero, which the {} above put there.
    if (socketPath.size() < sizeof address.sun_path) {
        std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
        ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    }

    const DirectoryListing recursive = listDirectory(root, true);
    ASSERT_EQ(recursive.names.toStrings(), (Names{"a.txt", "a.txt"}));
    ASSERT_EQ(recursive.reads.size(), 2u);
    // find() takes the number of the read and a name: read 0 is root, read 1 is sub.
    EXPECT_EQ(recursive.find(0, "a.txt"), 0u);
    EXPECT_EQ(recursive.find(1, "a.txt"), 1u);
    // In the directory but without a row, so the answer must not be a row number.
    for (const char *held : {".hidden", "sub", "pipe", "broken", "linked"})
        EXPECT_GE(recursive.find(0, held), recursive.size()) << held;
    if (socketPath.size() < sizeof address.sun_path) {
        EXPECT_GE(recursive.find(0, "sock"), recursive.size());
    }
    // Names match byte for byte, with no folding of case, and per directory: pipe is in root, not
    // in sub.
    for (const char *absent : {"A.TXT", "a.tx", "a.txt ", "", ".", "..", "pipe"})
        EXPECT_EQ(recursive.find(1, absent), DirectoryListing::npos) << absent;
    EXPECT_EQ(recursive.find(0, "missing"), DirectoryListing::npos);
    ::close(sock);

    // A flat read lists the subdirectory itself.
    const DirectoryListing flat = listDirectory(root, false);
    EXPECT_EQ(flat.names.toStrings(), (Names{"a.txt", "linked", "sub"}));
    EXPECT_EQ(flat.find(0, "sub"), 2u);
}

// The listing's order for names that are not UTF-8 and names that differ only in case, and a
// directory large enough to be sorted on several cores, against one plain sort.
TEST_F(ListingTest, OrderMatchesOnePlainSortForOddAndManyNames)
{
    const Names odd{"b", "B",  "a", "A",    "\xc3\xa1", "\xc3\x81", "caf\xe9", "Caf\xe9",
                    "_", "10", "9", "\xff", "\xc3",     "zz",       "Zz",      "zZ"};
    for (const std::string &n : odd)
        file(n);
    const DirectoryListing small = listDirectory(root, false);
    // Names sort by lower case first and by bytes on a tie: A (0x41) comes before a (0x61), yet _
    // (0x5f) goes before both, because A is compared as a.
    EXPECT_EQ(small.names.toStrings(),
              (Names{"10", "9", "_", "A", "a", "B", "b", "Caf\xe9", "caf\xe9", "Zz", "zZ", "zz",
                     "\xc3", "\xc3\x81", "\xc3\xa1", "\xff"}));

    std::mt19937 random(7);
    Names names = odd;
    const std::string letters = "aAbBcCxXyY_.-1\xc3\xa9\xe9";
    while (names.size() < 70000) {
        std::string n(1 + random() % 12, ' ');
        for (char &c : n)
            c = letters[random() % letters.size()];
        // A name that starts with a dot is not listed, so it would be missing from the comparison.
        if (n[0] == '.' || (n.size() == 1 && n[0] == '\xc3'))
            continue;
        // O_EXCL makes a repeated name fail, so names holds each one once, as the directory does.
        const int fd = ::open((root + "/" + n).c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
        if (fd < 0)
            continue; // already there
        ::close(fd);
        names.push_back(n);
    }
    // nameLess settles ties by bytes, so different names have exactly one order and the two sorts
    // can be compared.
    std::sort(names.begin(), names.end(), nameLess);
    const DirectoryListing large = listDirectory(root, false);
    EXPECT_TRUE(large.names.toStrings() == names);
}

// Names that all begin alike, in case or in bytes, up to the whole of one of them, sort as
// one plain sort puts them, whether they differ right after their shared start or far after it.
TEST_F(ListingTest, OrderOfNamesThatAllBeginAlike)
{
    std::mt19937 random(11);
    // A tail has 0 to 11 characters, so the bare start can come up as a name, and names can
    // repeat.
    const auto tails = [&](const std::string &start, const std::string &letters, int count) {
        Names names;
        for (int i = 0; i < count; ++i) {
            std::string tail(random() % 12, ' ');
            for (char &c : tail)
                c = letters[random() % letters.size()];
            names.push_back(start + tail);
        }
        return names;
    };
    const std::vector<std::pair<const char *, Names>> table = {
        {"photos",
         {"IMG_0001.jpg", "img_0001.JPG", "IMG_0001", "IMG_00010.jpg", "IMG_0002.jpg",
          "IMG_0001.jpga", "img_0001.jpg~", "IMG_000", "Img_0003"}},
        {"long start, differing late", tails("Report-Final-Version-", "aAbB.-1\xc3\xa9\xe9", 3000)},
        {"multi-byte start", tails("\xc3\xa9t\xc3\xa9-", "xX9_\xff", 500)},
        {"one byte in common", tails("q", "aQq", 400)},
    };
    for (std::size_t k = 0; k < table.size(); ++k) {
        const auto &[what, given] = table[k];
        SCOPED_TRACE(what);
        const std::string folder = "set-" + std::to_string(k);
        dir(folder);
        Names names;
        for (const std::string &n : given) {
            const int fd =
                ::open((root + "/" + folder + "/" + n).c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
            if (fd < 0)
                continue; // the same name twice
            ::close(fd);
            names.push_back(n);
        }
        std::sort(names.begin(), names.end(), nameLess);
        EXPECT_TRUE(listDirectory(root + "/" + folder, false).names.toStrings() == names);
    }
}

TEST_F(ListingTest, StoppedRecursiveReadKeepsTheDirectoriesReadToTheirEnd)
{
    file("a.txt");
    dir("b");
    file("b/x.txt");
    dir("c");
    file("c/y.txt");
    file("d.txt");

    ReadControl control;
    // Called with a directory's path before it is read: stopping on the way into c leaves c
    // unread.
    control.entering = [&](const std::string &path) {
        if (path == root + "/c")
            control.stop = true;
    };
    const DirectoryListing listing = listDirectory(root, true, &control);
    EXPECT_TRUE(listing.readable());
    EXPECT_TRUE(listing.stopped());
    // c is not read; the top directory was read to its end, so d.txt stays.
    EXPECT_EQ(listing.names.toStrings(), (Names{"a.txt", "x.txt", "d.txt"}));
    EXPECT_EQ(directoriesOf(listing), (Names{root, root + "/b", root}));
    ASSERT_EQ(listing.reads.size(), 3u);
    // Read 2 is c, entered but not read; the stop is marked there apart from an error.
    EXPECT_TRUE(listing.reads[2].stopped);
    EXPECT_FALSE(listing.reads[2].readable);
    EXPECT_EQ(control.entries.load(), 5u); // a.txt b c d.txt, then x.txt
}

TEST_F(ListingTest, AppendedListingFindsBothPartsRows)
{
    file("a");
    dir("s");
    file("s/a");
    DirectoryListing top = listDirectory(root, false);
    const DirectoryListing below = listDirectory(root + "/s", false);
    // The rows of below follow those of top and their read numbers move up: its read 0 becomes
    // read 1, its row 0 becomes row 2.
    top.append(below);
    EXPECT_EQ(top.names.toStrings(), (Names{"a", "s", "a"}));
    EXPECT_EQ(top.directoryRows, (std::vector<int>{1}));
    EXPECT_EQ(top.find(0, "a"), 0u);
    EXPECT_EQ(top.find(1, "a"), 2u);
    EXPECT_EQ(top.directoryOf(2), root + "/s");
}

// Rows' reads and inodes are stored compactly while they allow it: the first read that differs,
// and the first inode past 32 bits, must keep every earlier row's value.
TEST(ListingColumns, KeepEveryRowsValueWhenTheyWiden)
{
    DirectoryListing listing;
    const std::vector<std::uint32_t> reads{0, 0, 0, 2, 0};
    // 0xFFFFFFFF is the largest value 32 bits hold; row 2 is the first that needs more. The 0 at
    // the end has to survive as well.
    const std::vector<std::uint64_t> inodes{7, 0xFFFFFFFFull, 1ull << 40, 12, 0};
    for (std::size_t row = 0; row < reads.size(); ++row) {
        listing.readOf.push_back(reads[row]);
        listing.inodes.push_back(inodes[row]);
        ASSERT_EQ(listing.readOf.size(), row + 1);
        ASSERT_EQ(listing.inodes.size(), row + 1);
        // All rows so far are read again after each addition, so the step that breaks an earlier
        // one shows.
        for (std::size_t r = 0; r <= row; ++r) {
            EXPECT_EQ(listing.readOf[r], reads[r]) << r << " of " << row + 1;
            EXPECT_EQ(listing.inodes[r], inodes[r]) << r << " of " << row + 1;
        }
    }
    EXPECT_EQ(std::vector<std::uint32_t>(listing.readOf.begin(), listing.readOf.end()), reads);
}

struct OrderCase {
    const char *what;
    std::string before;
    std::string after;
};

class NameOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(NameOrderTest, ComesFirst)
{
    // Both directions are checked: an order that called each less than the other would pass the
    // first line alone.
    EXPECT_TRUE(nameLess(GetParam().before, GetParam().after)) << GetParam().what;
    EXPECT_FALSE(nameLess(GetParam().after, GetParam().before)) << GetParam().what;
}

// In several pairs plain byte order would give the opposite: P (0x50) comes before p (0x70), yet
// photo-2020 goes first as the start of the longer name. "holidays" fills eight bytes, so the
// deciding letter comes after them. The split literals keep a hex escape from taking in the letter
// that follows.
INSTANTIATE_TEST_SUITE_P(
    Names, NameOrderTest,
    ::testing::Values(OrderCase{"case ignored", "a.txt", "B.txt"},
                      OrderCase{"case ignored the other way", "B.txt", "c.txt"},
                      OrderCase{"tie broken by bytes", "A.txt", "a.txt"},
                      OrderCase{"underscore before letters, as lower case", "_x", "a"},
                      OrderCase{"prefix first", "abc", "abcd"},
                      OrderCase{"accented capital folds", "\xc3\xa1z", "\xc3\x81zz"},
                      OrderCase{"non-ASCII after ASCII", "zz", "\xc3\xa1rea"},
                      OrderCase{"digits before letters", "10", "a"},
                      OrderCase{"case ignored past eight bytes", "holidays-a.jpg",
                                "HOLIDAYS-B.jpg"},
                      OrderCase{"accent folds past eight bytes",
                                "holidays-\xc3\xa1"
                                "a",
                                "HOLIDAYS-\xc3\x81"
                                "b"},
                      OrderCase{"longer key after its prefix", "photo-2020", "PHOTO-2020-1"}));

} // namespace
