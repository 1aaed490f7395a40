/*
 * Checks NamePattern, a PCRE2 regular expression run over file names. A pattern is compiled by its
 * constructor, and status() tells whether that worked; match() then answers for one name and
 * filter() for a list, as a mask. The suites cover what matches, how compile errors are passed on,
 * and the third answer, TooCostly, which keeps a match that was cut off apart from a plain miss.
 */
#include "workflow/core/namepattern.h"

#include <gtest/gtest.h>

#include <pcre2.h>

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
    // This must stop the test: a pattern that failed to compile answers No, so the cases that
    // expect no match would pass for the wrong reason.
    ASSERT_EQ(pattern.status(), NamePattern::Status::Ok) << pattern.errorMessage();
    EXPECT_EQ(pattern.match(GetParam().name),
              GetParam().matches ? NamePattern::Match::Yes : NamePattern::Match::No)
        << GetParam().what;
}

// "caf\xc3\xa9" is five bytes but four characters, so the dot takes the last two bytes together;
// in "caf\xe9" the last byte is no complete sequence and the dot cannot take it. A hex escape
// swallows all hex digits after it, so split the literal if a letter from a to f must follow such
// a byte.
INSTANTIATE_TEST_SUITE_P(
    Grep, PatternMatchTest,
    ::testing::Values(MatchCase{"anywhere in the name", "txt", "a.txt", true},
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
    // match() may be called on a pattern that did not compile.
    EXPECT_EQ(pattern.match("a"), NamePattern::Match::No) << GetParam().what;
}

// Both unclosed patterns report their own length as the offset, 3 for "(ab" and 4 for "a[bc". The
// messages are compared in full, so a PCRE2 that words them differently fails here.
INSTANTIATE_TEST_SUITE_P(
    Grep, PatternErrorTest,
    ::testing::Values(
        ErrorCase{"open group", "(ab", 3, "missing closing parenthesis"},
        ErrorCase{"nothing to repeat", "*.txt", 0, "quantifier does not follow a repeatable item"},
        ErrorCase{"open class", "a[bc", 4, "missing terminating ] for character class"}));

TEST(PatternFilter, FlagsEveryName)
{
    NamePattern pattern("^a");
    const NamePattern::Filtered filtered = pattern.filter({"abc", "ba", "a", ""});
    EXPECT_FALSE(filtered.tooCostly);
    // The mask holds one entry per name, in the order given. The outer parentheses keep the macro
    // from splitting its arguments at the commas in the braces.
    EXPECT_EQ(filtered.mask, (std::vector<char>{1, 0, 1, 0}));
    NamePattern broken("(");
    // The mask keeps its full length for a broken pattern, and "(" is not taken as literal text
    // either.
    EXPECT_EQ(broken.filter({"(", "a"}).mask, (std::vector<char>{0, 0}));
}

// A 255-byte name of the shape that makes nested quantifiers backtrack without end.
std::string runawayName(char last = 'b')
{
    // 254 and 1 make the 255 bytes. The last character keeps `$` from holding after the run of
    // a's, so every way of dividing the run among the groups is open to be tried.
    return std::string(254, 'a') + last;
}

// Appends whole pieces only, so the result can be shorter than bytes: "tx" with 255 gives 254. The
// piece must not be empty, or the loop would never end.
std::string repeated(std::string_view piece, size_t bytes)
{
    std::string s;
    while (s.size() + piece.size() <= bytes)
        s += piece;
    return s;
}

// Both ways PCRE2 can match: JIT code where the platform has it, the interpreter otherwise.
class PatternCostTest : public ::testing::TestWithParam<bool> {
protected:
    // Everything but jit keeps its default, so these tests also hold the default limits to
    // account.
    NamePatternLimits limits() const
    {
        NamePatternLimits l;
        l.jit = GetParam();
        return l;
    }
};

TEST_P(PatternCostTest, RunawayPatternsAreTooCostlyNotAMiss)
{
    for (const char *p : {"(a+)+$", "(a|aa)+$"}) {
        NamePattern pattern(p, limits());
        EXPECT_EQ(pattern.match(runawayName()), NamePattern::Match::TooCostly) << p;
    }
    NamePattern words("^(\\w+\\s?)*$", limits());
    // The default last letter is a word character and would let the pattern match; '!' is neither
    // that nor a space.
    EXPECT_EQ(words.match(runawayName('!')), NamePattern::Match::TooCostly);
    // The same pattern on a short name is an ordinary miss and match.
    NamePattern nested("(a+)+$", limits());
    EXPECT_EQ(nested.match("aaab"), NamePattern::Match::No);
    // The pattern has no `^`, so the match may begin at the second character.
    EXPECT_EQ(nested.match("baaa"), NamePattern::Match::Yes);
}

// Ordinary patterns on the longest names that make them work hardest stay under the limits.
TEST_P(PatternCostTest, OrdinaryPatternsNeverReachTheLimits)
{
    struct Hard {
        const char *pattern;
        std::string name;
    };
    // The names are at or near 255 bytes and mostly fail late. For example, `^(.+)\1$` needs two
    // equal halves, which 255 letters cannot give, so each length of the group is tried in vain.
    const Hard cases[] = {
        {"txt", repeated("tx", 255)},
        {"^[0-9]+_", std::string(255, '0')},
        {"(foo|bar).*\\.mp3$", repeated("foo bar ", 248) + ".mp4"},
        {"^(.*) - (.*) - (.*)\\.mp3$", repeated("a - ", 250) + "x.mp4"},
        {"(.*)\\.(.*)", std::string(255, '.')},
        {".*\\..*\\..*\\.", "." + std::string(253, 'a') + "."},
        {"([a-z]+[ ._-])*\\d", repeated("ab-", 255)},
        {"(\\w+[ _-]?)*\\.mp3$", repeated("word ", 250) + "x.txt"},
        {"^(.+)\\1$", std::string(255, 'a')},
        {"(?=.*a)(?=.*b)(?=.*z)", repeated("ab", 255)},
        // Three wildcards in a row over a name that has every letter in the wrong order: the
        // hardest case measured for the interpreter.
        {".*a.*b.*c", "c" + repeated("ab", 254)},
    };
    for (const Hard &hard : cases) {
        NamePattern pattern(hard.pattern, limits());
        ASSERT_EQ(pattern.status(), NamePattern::Status::Ok) << hard.pattern;
        // Yes and No both pass, since only the cost is tested: "txt" is found at once in its name,
        // while "^[0-9]+_" finds no underscore.
        EXPECT_NE(pattern.match(hard.name), NamePattern::Match::TooCostly) << hard.pattern;
    }
}

TEST_P(PatternCostTest, FilterEndsAtTheFirstCostlyName)
{
    NamePattern pattern("(a+)+$", limits());
    const NamePattern::Filtered filtered =
        pattern.filter({"aab", "a", runawayName(), "aa", runawayName('c')});
    EXPECT_TRUE(filtered.tooCostly);
    EXPECT_FALSE(filtered.timeRanOut);
    // Index 2 is the first costly name; the one at index 4 is not reported. The mask is empty
    // rather than partial, so the two names already answered cannot be mistaken for a result.
    EXPECT_EQ(filtered.costlyName, 2u);
    EXPECT_TRUE(filtered.mask.empty());
}

INSTANTIATE_TEST_SUITE_P(Grep, PatternCostTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "Jit" : "Interpreter";
                         });

TEST(PatternLimits, DepthLimitIsTooCostlyToo)
{
    NamePatternLimits shallow;
    shallow.jit = false; // JIT code has no depth limit
    // Set so high that only the depth limit can end the match. The 100 letters below need 100
    // rounds of the group, far beyond a depth of 10, while "abc" needs two.
    shallow.match = 100000000;
    shallow.depth = 10;
    NamePattern pattern("(a|b)*c", shallow);
    EXPECT_EQ(pattern.match(repeated("ab", 100) + "c"), NamePattern::Match::TooCostly);
    EXPECT_EQ(pattern.match("abc"), NamePattern::Match::Yes);
}

// JIT code runs out of its stack before the match limit on deep recursion: too costly as well,
// never a miss that would drop the name from the filter.
TEST(PatternLimits, JitStackLimitIsTooCostlyToo)
{
    std::uint32_t jit = 0;
    // Without JIT the interpreter would run, which has no JIT stack to exhaust.
    if (pcre2_config(PCRE2_CONFIG_JIT, &jit) < 0 || !jit)
        GTEST_SKIP() << "PCRE2 was built without JIT on this platform";
    NamePatternLimits limits;
    limits.jit = true;
    limits.match = 100000000;
    NamePattern pattern("(a|ab|abc|(?1)x)*$", limits);
    ASSERT_EQ(pattern.status(), NamePattern::Status::Ok);
    EXPECT_EQ(pattern.match(std::string(255, 'a')), NamePattern::Match::TooCostly);
}

TEST(PatternFilter, WholeFilterIsBoundInTime)
{
    NamePattern pattern("txt");
    const std::vector<std::string> names(1000, "a.txt");
    // Each match here is cheap, so only the spent time budget can end the filter.
    const NamePattern::Filtered late = pattern.filter(names, std::chrono::nanoseconds(0));
    EXPECT_TRUE(late.tooCostly);
    EXPECT_TRUE(late.timeRanOut);
    // Which name the clock stops at is left open; it only has to be a valid index.
    EXPECT_LT(late.costlyName, names.size());
    EXPECT_TRUE(late.mask.empty());
    const NamePattern::Filtered done = pattern.filter(names, std::chrono::hours(1));
    EXPECT_FALSE(done.tooCostly);
    // Parentheses give one 1 for each name; braces would make a vector of two elements.
    EXPECT_EQ(done.mask, std::vector<char>(names.size(), 1));
}

} // namespace
