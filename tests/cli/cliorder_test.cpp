// --sort, --reverse and --number-per-directory over real files, run in-process in a scratch
// directory that is also the working directory.
#include "../engine/tagfiles.h"
#include "incli.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The helpers use names relative to the working directory, so they work only after SetUp has moved
// into dir. The home directory is kept apart from dir so that state and config files cannot turn
// up as rows.
class OrderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        ASSERT_EQ(::chdir(dir.path("").c_str()), 0);
        ASSERT_EQ(::setenv("XDG_STATE_HOME", home.path("state").c_str(), 1), 0);
        ASSERT_EQ(::setenv("XDG_CONFIG_HOME", home.path("config").c_str(), 1), 0);
        // A date taken carries no zone, while file times count from the epoch. Fixing the zone
        // keeps the comparison between them the same on every machine.
        ASSERT_EQ(::setenv("TZ", "UTC", 1), 0);
        tzset();
    }
    void TearDown() override
    {
        ASSERT_EQ(::chdir(cwd), 0);
        ::unsetenv("TZ");
        tzset();
    }
    static void file(const std::string &name, std::size_t size, std::time_t mtime)
    {
        const std::string bytes(size, 'x');
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << name;
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        ::close(fd);
        // Comes after the write, which would otherwise leave the current time on the file.
        touch(name, mtime);
    }
    static void touch(const std::string &name, std::time_t mtime)
    {
        const struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
    }
    static void photo(const std::string &name, const std::string &taken, std::time_t mtime)
    {
        Exiv2::Image::AutoPtr made = Exiv2::ImageFactory::create(Exiv2::ImageType::jpeg, name);
        made->exifData()["Exif.Photo.DateTimeOriginal"] = taken;
        made->writeMetadata();
        touch(name, mtime);
    }
    // The new paths of a dry run, in the order it lists them.
    static Lines newPaths(std::vector<std::string> args)
    {
        // The parameter is a copy, so callers' lists stay as they were. The option goes first,
        // ahead of the control string and paths.
        args.insert(args.begin(), "--print0");
        const Result r = cli(args);
        // An EXPECT, since the fatal ASSERT form cannot be used in a function that returns a
        // value.
        EXPECT_EQ(r.status, 0) << r.err;
        Lines paths;
        std::size_t at = 0;
        // The output alternates old and new path, each ended by a NUL. For a, NUL, 0_a, NUL the
        // first pass skips a and the second stores 0_a. Splitting on NUL leaves any other byte in
        // a name intact.
        for (bool isNew = false; at < r.out.size(); isNew = !isNew) {
            const std::size_t end = r.out.find('\0', at);
            if (isNew)
                paths.push_back(r.out.substr(at, end - at));
            at = end + 1;
        }
        return paths;
    }

    TempDir dir;
    TempDir home;
    char cwd[4096];
};

// The number put before each name shows its place in the order. Sizes and times are chosen so that
// the keys give different orders: a10 is the oldest by file time, for example, yet comes after A2
// in natural order because 10 is greater than 2.
TEST_F(OrderTest, everyKeyNumbersInItsOrder)
{
    file("a10", 30, 1000000000);
    file("A2", 10, 1200000000);
    file("b", 20, 1100000000);
    photo("c.jpg", "2000:01:01 00:00:00", 1300000000); // shot before every file date
    // The literal is in two pieces because a hex escape takes in every hex digit that follows:
    // \xff1 would be read as one number.
    file(std::string("\xff"
                     "1"),
         10, 1100000000); // no UTF-8: a tie in size and time
    // c.jpg is as large as exiv2 writes it: larger than the others.
    struct stat st {};
    ASSERT_EQ(::stat("c.jpg", &st), 0);
    // The size case expects c.jpg first, which holds only if it is larger than a10 with its 30
    // bytes.
    ASSERT_GT(st.st_size, 30);
    const std::string odd = "\xff"
                            "1";
    // Ties show in two of the cases. By mtime, b and the odd name share a time and stay in name
    // order. By size with --reverse, A2 and the odd name both have 10 bytes and still stay in name
    // order, so only the key is reversed there.
    struct Case {
        std::vector<std::string> options;
        Lines expected;
    } cases[] = {
        {{}, {"./0_a10", "./1_A2", "./2_b", "./3_c.jpg", "./4_" + odd}},
        {{"--sort", "name"}, {"./0_a10", "./1_A2", "./2_b", "./3_c.jpg", "./4_" + odd}},
        {{"--reverse"}, {"./0_" + odd, "./1_c.jpg", "./2_b", "./3_A2", "./4_a10"}},
        {{"--sort=natural"}, {"./0_A2", "./1_a10", "./2_b", "./3_c.jpg", "./4_" + odd}},
        {{"--sort", "mtime"}, {"./0_a10", "./1_b", "./2_" + odd, "./3_A2", "./4_c.jpg"}},
        {{"--sort", "taken"}, {"./0_c.jpg", "./1_a10", "./2_b", "./3_" + odd, "./4_A2"}},
        {{"--sort", "size", "--reverse"},
         {"./0_c.jpg", "./1_a10", "./2_b", "./3_A2", "./4_" + odd}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back("#<_>*");
        EXPECT_EQ(newPaths(args), c.expected) << (c.options.empty() ? "" : c.options.back());
    }
}

// By name p10 comes before p9, as the character 1 sorts before 9; natural order compares 9 with 10
// and swaps them.
TEST_F(OrderTest, givenFilesAreSortedToo)
{
    file("p10", 1, 1000);
    file("p9", 1, 2000);
    EXPECT_EQ(newPaths({"#<_>*", "p10", "p9"}), (Lines{"./0_p10", "./1_p9"}));
    EXPECT_EQ(newPaths({"--sort", "natural", "#<_>*", "p10", "p9"}), (Lines{"./0_p9", "./1_p10"}));
}

TEST_F(OrderTest, numberPerDirectoryOverARecursiveRead)
{
    ASSERT_EQ(::mkdir("s10", 0755), 0);
    ASSERT_EQ(::mkdir("s9", 0755), 0);
    for (const char *name : {"s10/x2", "s10/x10", "s9/y", "s9/z", "top"})
        file(name, 1, 1000);
    // The count starts again at 00 in each directory. By name s10 precedes s9, and the top
    // directory's own file comes last.
    EXPECT_EQ(newPaths({"-r", "--number-per-directory", "##<_>*"}),
              (Lines{"./s10/00_x10", "./s10/01_x2", "./s9/00_y", "./s9/01_z", "./00_top"}));
    // Natural order applies to directories as well as files, so s9 now precedes s10.
    EXPECT_EQ(newPaths({"-r", "--number-per-directory", "--sort", "natural", "##<_>*"}),
              (Lines{"./s9/00_y", "./s9/01_z", "./s10/00_x2", "./s10/01_x10", "./00_top"}));
    // Without the option one count runs through all directories: s10 carries on at 02 after the
    // two files of s9, and top gets 04.
    EXPECT_EQ(newPaths({"-r", "--sort", "natural", "##<_>*"}),
              (Lines{"./s9/00_y", "./s9/01_z", "./s10/02_x2", "./s10/03_x10", "./04_top"}));

    // The run does what the table showed.
    const Result r = cli({"-x", "-r", "--number-per-directory", "--sort", "natural", "##<_>*"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The names are those of the natural, per-directory listing above, now looked up on disk.
    for (const char *name : {"s9/00_y", "s9/01_z", "s10/00_x2", "s10/01_x10", "00_top"})
        EXPECT_EQ(::access(name, F_OK), 0) << name;
}

TEST_F(OrderTest, badUseIsAUsageError)
{
    file("a", 1, 1000);
    // Covers an unknown key, a missing one, an empty one, values given to plain flags, and --sort
    // together with --from-map. Every list needs at least two arguments, as the failure message
    // prints the first two.
    for (const std::vector<std::string> &args : {std::vector<std::string>{"--sort", "date", "#*"},
                                                 {"#*", "--sort"},
                                                 {"--sort=", "#*"},
                                                 {"--reverse=yes", "#*"},
                                                 {"--number-per-directory=1", "#*"},
                                                 {"--from-map", "-", "--sort", "name"}}) {
        const Result r = cli(args);
        EXPECT_EQ(r.status, 2) << args[0] << ' ' << args[1];
        EXPECT_FALSE(r.err.empty());
        EXPECT_EQ(::access("a", F_OK), 0);
    }
}

} // namespace
