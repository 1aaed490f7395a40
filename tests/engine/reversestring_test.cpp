/*
 * Checks in-place reversal of UTF-8 text by whole characters: each row's text is reversed and
 * compared with the expected bytes.
 */
#include "engine/reversestring.h"

#include <gtest/gtest.h>

namespace {

struct ReverseRow {
    const char *label;
    std::string text;
    std::string expected;
};

class ReverseStringTest : public testing::TestWithParam<ReverseRow> {};

TEST_P(ReverseStringTest, reversesCharacters)
{
    std::string text = GetParam().text;
    reverseString(text);
    EXPECT_EQ(text, GetParam().expected);
}

// Multi-byte characters keep their inner byte order, while bytes that form no character move
// singly. In a FF C3B1 A9 the pair C3B1 stays together, giving A9 C3B1 FF a. E2 82 lacks its third
// byte, so both bytes are turned round as well. The split literals stop a following letter from
// being read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReverseStringTest,
    testing::Values(ReverseRow{"empty", "", ""}, ReverseRow{"one", "a", "a"},
                    ReverseRow{"two", "ab", "ba"}, ReverseRow{"odd", "abcde", "edcba"},
                    ReverseRow{"command", "*<_>)1(n", "n(1)>_<*"},
                    ReverseRow{"twoByteCharacter",
                               "a\xC3\xB1"
                               "b",
                               "b\xC3\xB1"
                               "a"},
                    ReverseRow{"threeByteCharacters", "\xE6\x97\xA5\xE6\x9C\xAC",
                               "\xE6\x9C\xAC\xE6\x97\xA5"},
                    ReverseRow{"fourByteCharacter", "x\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5x"},
                    ReverseRow{"strayBytesMoveAlone", "a\xFF\xC3\xB1\xA9",
                               "\xA9\xC3\xB1\xFF"
                               "a"},
                    ReverseRow{"cutOffSequence",
                               "\xE2\x82"
                               "a",
                               "a\x82\xE2"}),
    [](const auto &info) { return std::string(info.param.label); });

} // namespace
