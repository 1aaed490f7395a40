#include "workflow/core/directorysnapshot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

class SnapshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "snapshotXXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
    }
    void TearDown() override
    {
        ::close(fd);
        ::rmdir(root.c_str());
    }

    std::string root;
    int fd = -1;
};

std::string nameNumber(std::size_t i)
{
    return "track " + std::to_string(i * 7919 % 100003) + ".mp3";
}

} // namespace

// Enough names that the index's fingerprints are a few bits each and share slots often: every
// name finds its own entry, borrowed or copied, and names next to them find nothing.
TEST_F(SnapshotTest, EveryNameFindsItsOwnEntryAndNoOther)
{
    constexpr std::size_t count = 60000;
    NameList borrowed;
    for (std::size_t i = 0; i < count; i += 2)
        borrowed.push_back(nameNumber(i));
    DirectorySnapshot s;
    s.borrow(borrowed);
    s.reserve(count, count / 2, 0);
    for (std::size_t i = 0; i < count; ++i) {
        if (i % 2 == 0)
            s.addBorrowed(i / 2, 1000 + i).row = std::int32_t(i);
        else
            s.add(nameNumber(i), 1000 + i);
    }
    s.seal(fd, true);
    ASSERT_EQ(s.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = nameNumber(i);
        const DirectorySnapshot::Entry *e = s.find(name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(s.nameOf(*e), name);
        EXPECT_EQ(e->ino, 1000 + i) << name;
        EXPECT_EQ(e->row, i % 2 == 0 ? long(i) : -1L) << name;
        for (const std::string &absent : {name + "x", name.substr(1), "other " + name})
            EXPECT_EQ(s.find(absent), nullptr) << absent;
    }
    EXPECT_FALSE(s.mayHoldOthers());
}

// A name given twice keeps the entry it came with first; before sealing nothing is found.
TEST_F(SnapshotTest, NameGivenTwiceKeepsItsFirstEntry)
{
    DirectorySnapshot s;
    s.add("a.txt", 1);
    s.add("b.txt", 2);
    s.add("a.txt", 3);
    EXPECT_EQ(s.find("a.txt"), nullptr);
    s.seal(fd, false);
    ASSERT_NE(s.find("a.txt"), nullptr);
    EXPECT_EQ(s.find("a.txt")->ino, 1u);
    EXPECT_EQ(s.find("b.txt")->ino, 2u);
    EXPECT_EQ(s.find("c.txt"), nullptr);
    EXPECT_EQ(s.find(""), nullptr);
    EXPECT_TRUE(s.mayHoldOthers());
}
