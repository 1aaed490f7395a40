#include "workflow/core/namepattern.h"

#include <gtest/gtest.h>

namespace {

struct MatchCase {
    const char *what;
    std::string pattern;
    std::string name;
    bool matches;
};

class PatternMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(PatternMatchTest, Matches)
{
    NamePattern pattern(GetParam().pattern);
    ASSERT_EQ(pattern.status(), NamePattern::Status::Ok) << pattern.errorMessage();
    EXPECT_EQ(pattern.matches(GetParam().name), GetParam().matches) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Grep, PatternMatchTest,
    ::testing::Values(
        MatchCase{"anywhere in the name", "txt", "a.txt", true},
        MatchCase{"at the start too", "txt", "txt-notes", true},
        MatchCase{"case counts", "txt", "A.TXT", false},
        MatchCase{"anchored start", "^a", "abc", true},
        MatchCase{"anchored start, not inside", "^a", "ba", false},
        MatchCase{"anchored end", "\\.mp3$", "song.mp3", true},
        MatchCase{"anchored end, not before", "\\.mp3$", "song.mp3.bak", false},
        MatchCase{"empty pattern", "", "anything", true},
        MatchCase{"empty pattern, empty name", "", "", true},
        MatchCase{"a character is one UTF-8 sequence", "^caf.$", "caf\xc3\xa9", true},
        MatchCase{"UTF-8 literal", "\xc3\xa9", "caf\xc3\xa9", true},
        MatchCase{"a stray byte is no character", "^caf.$", "caf\xe9", false},
        MatchCase{"a stray byte does not stop a match", "caf", "caf\xe9", true},
        MatchCase{"after a stray byte", "txt$", "\xff.txt", true},
        MatchCase{"alternation", "^(IMG|DSC)_", "DSC_0001.jpg", true}));

struct ErrorCase {
    const char *what;
    std::string pattern;
    size_t offset;
    std::string message;
};

class PatternErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(PatternErrorTest, ReportsPcre2sTextAndOffset)
{
    NamePattern pattern(GetParam().pattern);
    EXPECT_EQ(pattern.status(), NamePattern::Status::CompileError) << GetParam().what;
    EXPECT_EQ(pattern.errorOffset(), GetParam().offset) << GetParam().what;
    EXPECT_EQ(pattern.errorMessage(), GetParam().message) << GetParam().what;
    EXPECT_FALSE(pattern.matches("a")) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Grep, PatternErrorTest,
    ::testing::Values(
        ErrorCase{"open group", "(ab", 3, "missing closing parenthesis"},
        ErrorCase{"nothing to repeat", "*.txt", 0, "quantifier does not follow a repeatable item"},
        ErrorCase{"open class", "a[bc", 4, "missing terminating ] for character class"}));

TEST(PatternMask, FlagsEveryName)
{
    NamePattern pattern("^a");
    EXPECT_EQ(pattern.matchMask({"abc", "ba", "a", ""}), (std::vector<char>{1, 0, 1, 0}));
    NamePattern broken("(");
    EXPECT_EQ(broken.matchMask({"(", "a"}), (std::vector<char>{0, 0}));
}

} // namespace
