/*
 * Tests convertCase in two ways and the casemap functions on their own. Fixed samples give exact
 * results for each mode, and random strings are compared with referenceConversion, a plain loop
 * that decodes, maps and appends one character at a time. That loop takes its mappings and its
 * idea of a letter from casemap, so the comparison checks word boundaries, stray bytes and mode
 * rules, not the mappings themselves. The CaseMap tests cover those with code points worked out
 * from the layout of the Unicode blocks.
 */
#include "engine/casemap.h"
#include "engine/convertcase.h"

#include "engine/utf8.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The mode is a plain int so that rows can hold values outside the valid range, such as -1 and 7.
// The label becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct ModeRow {
    const char *label;
    int mode;
    std::string text;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ModeRow.
void PrintTo(const ModeRow &row, std::ostream *os)
{
    *os << row.label << ": mode " << row.mode << " on " << testing::PrintToString(row.text);
}

class ConvertCaseTest : public testing::TestWithParam<ModeRow> {};

TEST_P(ConvertCaseTest, convertsByMode)
{
    const ModeRow &row = GetParam();
    EXPECT_EQ(convertCase(row.text, row.mode), row.expected);
    // Starts non-empty to show that the three-argument form replaces the old contents and doesn't
    // append to them.
    std::string reused = "left over from before";
    convertCase(row.text, row.mode, reused);
    EXPECT_EQ(reused, row.expected);
}

// A dot joins words while an apostrophe, underscore, hyphen or digit parts them: "brown.FOX" gives
// "Brown.fox", but "dog's" gives "Dog'S". Output length can differ from input length: C4 B1
// shrinks to the one byte "I", and C9 90 grows to the three bytes E2 B1 AF. The literal "\xFF" is
// split from "aB" because a and B are hex digits and would be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Samples, ConvertCaseTest,
    testing::Values(
        ModeRow{"invert", caseInvert, "HeLLo wOrLD", "hEllO WoRld"},
        ModeRow{"allLower", caseAllLower, "HeLLo wOrLD", "hello world"},
        ModeRow{"allUpper", caseAllUpper, "HeLLo wOrLD", "HELLO WORLD"},
        ModeRow{"firstUpper", caseFirstUpper, "HeLLo wOrLD", "HeLLo wOrLD"},
        ModeRow{"firstUpperRestLower", caseFirstUpperRestLower, "HeLLo wOrLD", "Hello world"},
        ModeRow{"wordsUpper", caseWordsUpper, "HeLLo wOrLD", "HeLLo WOrLD"},
        ModeRow{"wordsUpperRestLower", caseWordsUpperRestLower, "HeLLo wOrLD", "Hello World"},
        ModeRow{"modeBelowRange", -1, "HeLLo", "HeLLo"},
        ModeRow{"modeAboveRange", 7, "HeLLo", "HeLLo"},
        ModeRow{"invertLeavesNonLetters", caseInvert, "a1_B.\xC3\x97", "A1_b.\xC3\x97"},
        ModeRow{"firstUpperOfAccent", caseFirstUpper, "\xC3\xA9t\xC3\xA9", "\xC3\x89t\xC3\xA9"},
        ModeRow{"wordsUpperAfterDigits", caseWordsUpper, "track 01-intro", "Track 01-Intro"},
        ModeRow{"wordsUpperAfterStrayByte", caseWordsUpperRestLower,
                "\xFF"
                "aB",
                "\xFF"
                "Ab"},
        ModeRow{"upperChangesByteLength", caseAllUpper, "\xC4\xB1", "I"},
        ModeRow{"upperGrowsByteLength", caseAllUpper, "a\xC9\x90", "A\xE2\xB1\xAF"},
        ModeRow{"lowerDottedCapitalI", caseFirstUpperRestLower, "\xC4\xB0X", "Ix"},
        ModeRow{"titlecaseDigraphInverted", caseInvert, "\xC7\x85", "\xC7\x86"},
        ModeRow{"emptyText", caseWordsUpperRestLower, "", ""},
        ModeRow{"longWordsUpperRestLower", caseWordsUpperRestLower,
                "the QUICK brown.FOX jumps_over THE lazy dog's back.MP3",
                "The Quick Brown.fox Jumps_Over The Lazy Dog'S Back.mp3"},
        ModeRow{"wordStartsOnEightByteEdges", caseWordsUpper,
                "abcdefg hijklmn opqrstu.vwxyzab cdefghi",
                "Abcdefg Hijklmn Opqrstu.vwxyzab Cdefghi"},
        ModeRow{"longInvert", caseInvert, "ABCdefGHIjklMNOpqr 123 xyz",
                "abcDEFghiJKLmnoPQR 123 XYZ"},
        ModeRow{"longFirstUpperRestLower", caseFirstUpperRestLower, "hELLO wORLD aND mORE",
                "Hello world and more"},
        ModeRow{"longFirstUpper", caseFirstUpper, "hELLO wORLD aND mORE", "HELLO wORLD aND mORE"},
        ModeRow{"accentAfterEightAscii", caseWordsUpperRestLower, "ABCDEFGH\xC3\x89IJ KL",
                "Abcdefgh\xC3\xA9ij Kl"},
        ModeRow{"wordStartAfterAccentRun", caseWordsUpper, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9x y.z",
                "\xC3\x89\xC3\xA9\xC3\xA9\xC3\xA9x Y.z"}),
    [](const auto &info) { return std::string(info.param.label); });

// Character by character as the modes are defined, for comparison with the fast paths.
std::string referenceConversion(const std::string &text, int mode)
{
    std::string out;
    // False at the start, so the first character begins a word.
    bool previousJoins = false;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = utf8::sequenceLength(text, i);
        if (len == 0) {
            // A byte that starts no valid sequence is copied as it is and ends the word, so a
            // letter after it counts as a word start.
            out += text[i++];
            previousJoins = false;
            continue;
        }
        const char32_t c = utf8::decode(text, i, len);
        const bool letter = casemap::isLetter(c);
        const bool start = !previousJoins;
        char32_t r = c;
        // There is no default case: a mode outside the range leaves r equal to c, and the text
        // comes out unchanged.
        switch (mode) {
        case caseInvert:
            // The lower mapping is tried first, which settles characters that have both: the
            // titlecase digraph U+01C5 becomes U+01C6.
            r = !letter ? c : casemap::lower(c) != c ? casemap::lower(c) : casemap::upper(c);
            break;
        case caseAllLower:
            r = casemap::lower(c);
            break;
        case caseAllUpper:
            r = casemap::upper(c);
            break;
        case caseFirstUpper:
            // Tests the first position, not the first letter, so "1abc" stays as it is.
            r = i == 0 ? casemap::upper(c) : c;
            break;
        case caseFirstUpperRestLower:
            // Lowering first matters for U+0130, the dotted capital I: it goes to "i" and then to
            // a plain "I", as the sample "Ix" expects.
            r = i == 0 ? casemap::upper(casemap::lower(c)) : casemap::lower(c);
            break;
        case caseWordsUpper:
            r = start ? casemap::upper(c) : c;
            break;
        case caseWordsUpperRestLower:
            r = start ? casemap::upper(c) : casemap::lower(c);
            break;
        }
        utf8::appendCodePoint(out, r);
        // Judged by the input character c, not by the converted r. In "x y.z" the space makes y a
        // word start, but the dot keeps z in the same word.
        previousJoins = letter || c == '.';
        i += len;
    }
    return out;
}

TEST(ConvertCase, agreesWithCharacterByCharacterConversion)
{
    const std::string pieces[] = {"a",        "Z",        "m",        "Q",
                                  " ",        ".",        "_",        "'",
                                  "7",        "-",        "\xC3\xA9", "\xC3\x89",
                                  "\xD0\x96", "\xCE\xB1", "\xC3\x9F", "\xE6\x97\xA5",
                                  "\xFF",     "\xC4\xB1", "\xC9\x90"};
    std::mt19937 random(7);
    // These bounds follow the layout of pieces: indexes 0 to 9 are ASCII and 18 is the last, so
    // they must change along with the array.
    std::uniform_int_distribution<int> length(0, 40), asciiPiece(0, 9), anyPiece(0, 18), mix(0, 3);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // In every third round a piece has a one in four chance of being drawn from the whole
        // list; the other rounds stay pure ASCII, which gives long runs without multi-byte
        // characters.
        const bool wide = round % 3 == 0;
        for (int k = length(random); k > 0; --k)
            text += pieces[wide && mix(random) == 0 ? anyPiece(random) : asciiPiece(random)];
        for (int mode = 0; mode < 7; ++mode)
            ASSERT_EQ(convertCase(text, mode), referenceConversion(text, mode))
                << "mode " << mode << " on " << testing::PrintToString(text);
    }
}

// The simple mappings of whole blocks, written from the blocks' layout rather than the tables.
TEST(CaseMap, latin1Supplement)
{
    for (char32_t c = 0xE0; c <= 0xFE; ++c) {
        if (c == 0xF7)
            continue; // the division sign
        EXPECT_EQ(casemap::upper(c), c - 0x20) << std::hex << c;
        EXPECT_EQ(casemap::lower(c - 0x20), c) << std::hex << c;
    }
    EXPECT_EQ(casemap::upper(0xFF), char32_t(0x178));
    EXPECT_EQ(casemap::upper(0xDF), char32_t(0xDF)) << "sharp s has no one-letter capital";
    EXPECT_EQ(casemap::upper(0xB5), char32_t(0x39C)) << "micro sign";
    EXPECT_EQ(casemap::upper(0xD7), char32_t(0xD7));
}

TEST(CaseMap, latinExtendedAPairs)
{
    // Capitals are even here and their small letters follow them. The loop stops before 0x130 and
    // 0x131, the dotted and dotless i, which are not a pair; in the two pairs checked after it the
    // capital is odd.
    for (char32_t c = 0x100; c <= 0x12F; c += 2) {
        EXPECT_EQ(casemap::lower(c), c + 1) << std::hex << c;
        EXPECT_EQ(casemap::upper(c + 1), c) << std::hex << c;
    }
    EXPECT_EQ(casemap::upper(0x142), char32_t(0x141)); // l with stroke
    EXPECT_EQ(casemap::upper(0x17E), char32_t(0x17D)); // z with caron
}

TEST(CaseMap, latinExtendedB)
{
    EXPECT_EQ(casemap::upper(0x1CE), char32_t(0x1CD)); // a with caron
    EXPECT_EQ(casemap::lower(0x218), char32_t(0x219)); // s with comma below
    EXPECT_EQ(casemap::upper(0x180), char32_t(0x243)); // b with stroke
}

TEST(CaseMap, greek)
{
    for (char32_t c = 0x3B1; c <= 0x3C9; ++c) {
        // Subtracting 0x20 would give 0x3A2, which is unassigned. Final sigma shares its capital
        // with 0x3C3, so no way back to it is checked.
        if (c == 0x3C2) {
            EXPECT_EQ(casemap::upper(c), char32_t(0x3A3)) << "final sigma";
            continue;
        }
        EXPECT_EQ(casemap::upper(c), c - 0x20) << std::hex << c;
        EXPECT_EQ(casemap::lower(c - 0x20), c) << std::hex << c;
    }
    EXPECT_EQ(casemap::upper(0x3AC), char32_t(0x386)); // alpha with tonos
}

TEST(CaseMap, cyrillic)
{
    for (char32_t c = 0x430; c <= 0x44F; ++c) {
        EXPECT_EQ(casemap::upper(c), c - 0x20) << std::hex << c;
        EXPECT_EQ(casemap::lower(c - 0x20), c) << std::hex << c;
    }
    // This row lies 0x50 above its capitals, not 0x20: 0x451 maps to 0x401.
    for (char32_t c = 0x450; c <= 0x45F; ++c)
        EXPECT_EQ(casemap::upper(c), c - 0x50) << std::hex << c;
}

TEST(CaseMap, asciiOnlyLettersChange)
{
    for (char32_t c = 0; c < 0x80; ++c) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        EXPECT_EQ(casemap::isLetter(c), letter) << c;
        EXPECT_EQ(casemap::upper(c), c >= 'a' && c <= 'z' ? c - 32 : c) << c;
        EXPECT_EQ(casemap::lower(c), c >= 'A' && c <= 'Z' ? c + 32 : c) << c;
    }
}

TEST(CaseMap, letters)
{
    // Having no case doesn't stop a character from being a letter: 0x65E5 and 0x5D0 have none. The
    // combining accent 0x301 counts too, so it doesn't split a word in referenceConversion.
    for (char32_t c : {0xE9, 0xDF, 0x436, 0x3C9, 0x65E5, 0x5D0, 0x301, 0x10400})
        EXPECT_TRUE(casemap::isLetter(c)) << std::hex << c;
    for (char32_t c : {0xD7, 0xF7, 0xA0, 0x660, 0x2014, 0x1F600, 0x10FFFF})
        EXPECT_FALSE(casemap::isLetter(c)) << std::hex << c;
}

} // namespace
