/*
 * Checks how raw file name bytes are turned into text that can be shown, and how such text is read
 * back to the same bytes. One table of cases drives both directions: each entry is displayed as a
 * QString and as UTF-8, then its display is parsed again. A second table goes one way only, from
 * typed text to bytes, because several spellings can mean the same name. The remaining tests cover
 * text that is no name, characters that must be escaped, and round trips over short and random
 * names, where the two display functions must also agree.
 */
#include "workflow/core/displayname.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>

namespace {

// One name and its display. The pair is used in both directions, so shown must be the exact output
// for bytes and not merely a spelling that parses to them: hex digits are upper case and a
// backslash is doubled.
struct DisplayCase {
    const char *what;
    std::string bytes;
    QString shown;
};

class DisplayNameTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayNameTest, ShowsBytes)
{
    EXPECT_EQ(displayName(GetParam().bytes), GetParam().shown) << GetParam().what;
    // The terminal's text is the same display, made without a QString.
    EXPECT_EQ(displayNameUtf8(GetParam().bytes), GetParam().shown.toUtf8().toStdString())
        << GetParam().what;
    // The text already in the row must survive, so a version that assigned instead of appending
    // would fail here.
    std::string row = "ok ";
    appendDisplayNameUtf8(row, GetParam().bytes);
    EXPECT_EQ(row, "ok " + GetParam().shown.toUtf8().toStdString()) << GetParam().what;
}

// Reading back exactly means that no two names can share a display. The byte E9 is shown as \xE9,
// while a name that really holds those four characters is shown as \\xE9.
TEST_P(DisplayNameTest, ReadsBackToTheSameBytes)
{
    EXPECT_EQ(displayNameBytes(GetParam().shown), GetParam().bytes) << GetParam().what;
}

// Some byte strings are split in two because a hex escape in a C++ literal takes every hex digit
// that follows. Written in one piece, \x9b2J would read 9b2 as a single number. Keep the split
// when adding a case whose next character is a digit or a letter from a to f.
INSTANTIATE_TEST_SUITE_P(
    Names, DisplayNameTest,
    ::testing::Values(
        DisplayCase{"ascii", "a b.txt", QStringLiteral("a b.txt")},
        DisplayCase{"empty", "", QString()},
        DisplayCase{"newline", "evil\nsecond.txt", QStringLiteral("evil\\x0Asecond.txt")},
        DisplayCase{"tab", "a\tb", QStringLiteral("a\\x09b")},
        DisplayCase{"carriage return and NUL-adjacent controls", "\r\x01\x1f",
                    QStringLiteral("\\x0D\\x01\\x1F")},
        DisplayCase{"ESC sequence", "\x1b[2J\x1b[31mred", QStringLiteral("\\x1B[2J\\x1B[31mred")},
        DisplayCase{"DEL", "a\x7f", QStringLiteral("a\\x7F")},
        DisplayCase{"C1 control in UTF-8 (CSI)",
                    "a\xc2\x9b"
                    "2J",
                    QStringLiteral("a\\xC2\\x9B2J")},
        DisplayCase{"C1 control, first (PAD)", "\xc2\x80", QStringLiteral("\\xC2\\x80")},
        DisplayCase{"first character after C1 stays", "\xc2\xa0x", QString::fromUtf8("\xc2\xa0x")},
        DisplayCase{"C1 byte alone is not UTF-8", "\x9b", QStringLiteral("\\x9B")},
        DisplayCase{"literal \\x41", "\\x41", QStringLiteral("\\\\x41")},
        DisplayCase{"backslash", "a\\b", QStringLiteral("a\\\\b")},
        DisplayCase{"two backslashes", "\\\\", QStringLiteral("\\\\\\\\")},
        DisplayCase{"backslash at the end", "a\\", QStringLiteral("a\\\\")},
        DisplayCase{"literal \\xE9 is not the byte", "caf\\xE9", QStringLiteral("caf\\\\xE9")},
        DisplayCase{"latin1 byte", "caf\xe9", QStringLiteral("caf\\xE9")},
        DisplayCase{"cut sequence", "a\xc3", QStringLiteral("a\\xC3")},
        DisplayCase{"overlong", "\xc0\xaf", QStringLiteral("\\xC0\\xAF")},
        DisplayCase{"surrogate", "\xed\xa0\x80", QStringLiteral("\\xED\\xA0\\x80")},
        DisplayCase{"utf8", "caf\xc3\xa9", QString::fromUtf8("caf\xc3\xa9")},
        DisplayCase{"three-byte", "\xe6\x97\xa5\xe6\x9c\xac",
                    QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac")},
        DisplayCase{"four-byte", "\xf0\x9f\x8e\xb5", QString::fromUtf8("\xf0\x9f\x8e\xb5")},
        // What turns the line around or is drawn as nothing, so that a name passes for another.
        DisplayCase{"right-to-left override", "photo\xe2\x80\xaegpj.exe",
                    QStringLiteral("photo\\xE2\\x80\\xAEgpj.exe")},
        DisplayCase{"left-to-right embedding, first of the bidi controls", "\xe2\x80\xaa",
                    QStringLiteral("\\xE2\\x80\\xAA")},
        DisplayCase{"right-to-left isolate and pop", "\xe2\x81\xa7x\xe2\x81\xa9",
                    QStringLiteral("\\xE2\\x81\\xA7x\\xE2\\x81\\xA9")},
        DisplayCase{"zero-width space", "a\xe2\x80\x8b.txt",
                    QStringLiteral("a\\xE2\\x80\\x8B.txt")},
        DisplayCase{"zero-width joiner", "a\xe2\x80\x8d", QStringLiteral("a\\xE2\\x80\\x8D")},
        DisplayCase{"right-to-left mark", "\xe2\x80\x8f", QStringLiteral("\\xE2\\x80\\x8F")},
        DisplayCase{"word joiner", "\xe2\x81\xa0", QStringLiteral("\\xE2\\x81\\xA0")},
        DisplayCase{"byte order mark",
                    "\xef\xbb\xbf"
                    "a",
                    QStringLiteral("\\xEF\\xBB\\xBFa")},
        DisplayCase{"soft hyphen",
                    "a\xc2\xad"
                    "b",
                    QStringLiteral("a\\xC2\\xADb")},
        DisplayCase{"variation selector", "\xef\xb8\x8f", QStringLiteral("\\xEF\\xB8\\x8F")},
        DisplayCase{"tag character", "\xf3\xa0\x80\x81", QStringLiteral("\\xF3\\xA0\\x80\\x81")},
        DisplayCase{"line separator",
                    "a\xe2\x80\xa8"
                    "b",
                    QStringLiteral("a\\xE2\\x80\\xA8b")},
        DisplayCase{"neighbours that are seen stay: hyphen, narrow space, superscript zero",
                    "\xe2\x80\x90\xe2\x80\xaf\xe2\x81\xb0",
                    QString::fromUtf8("\xe2\x80\x90\xe2\x80\xaf\xe2\x81\xb0")},
        DisplayCase{"arabic and hebrew letters stay", "\xd8\xa8\xd7\x90",
                    QString::fromUtf8("\xd8\xa8\xd7\x90")}),
    [](const ::testing::TestParamInfo<DisplayCase> &info) {
        // GoogleTest accepts only letters, digits and underscores here, and names must differ
        // within the suite. The description "literal \x41" becomes literal__x41, so two
        // descriptions that differ only in punctuation would collide. The cast is needed because
        // isalnum is undefined for negative char values.
        std::string name;
        for (const char *p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// Typed text: what a person may write into a name field.
struct TypedCase {
    const char *what;
    QString typed;
    // The reverse need not hold: typed \x41 means the letter A, yet A is displayed as itself.
    std::string bytes;
};

class TypedNameTest : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedNameTest, MeansBytes)
{
    EXPECT_EQ(displayNameBytes(GetParam().typed), GetParam().bytes) << GetParam().what;
}

// An escape is a backslash, a lower-case x and two hex digits of either case; anything short of
// that stays as typed. A doubled backslash is consumed first, so \\x41 gives the four characters
// \x41 and not a backslash followed by A.
INSTANTIATE_TEST_SUITE_P(
    Typed, TypedNameTest,
    ::testing::Values(TypedCase{"lower-case hex", QStringLiteral("caf\\xe9"), "caf\xe9"},
                      TypedCase{"escaped ASCII", QStringLiteral("\\x41"), "A"},
                      TypedCase{"lone backslash", QStringLiteral("a\\b"), "a\\b"},
                      TypedCase{"backslash last", QStringLiteral("a\\"), "a\\"},
                      TypedCase{"one hex digit", QStringLiteral("\\x4"), "\\x4"},
                      TypedCase{"not hex", QStringLiteral("\\xG1"), "\\xG1"},
                      TypedCase{"second digit not hex", QStringLiteral("\\x4G"), "\\x4G"},
                      TypedCase{"upper-case X is no escape", QStringLiteral("\\X41"), "\\X41"},
                      TypedCase{"escaped backslash before x", QStringLiteral("\\\\x41"), "\\x41"},
                      TypedCase{"escapes spell UTF-8", QStringLiteral("\\xC3\\xA9"), "\xc3\xa9"},
                      TypedCase{"a raw newline typed", QStringLiteral("a\nb"), "a\nb"},
                      TypedCase{"non-ASCII as UTF-8", QString::fromUtf8("\xc3\xa9"), "\xc3\xa9"}));

// The first and the last code point of each run of characters drawn as nothing or turning the
// text around: each is shown as its bytes.
// A text that is no name keeps its backslashes, unless it holds something else the rule would
// change: then the whole of it is shown by the rule, and reads back.
TEST(DisplayText, KeepsBackslashesOnlyWhereNothingElseIsEscaped)
{
    // In the row with a, a backslash and ESC, the ESC has to be escaped, so the backslash before
    // it is doubled too. Otherwise a reader could not tell which backslashes belong to the text.
    const struct {
        std::string bytes;
        std::string shown;
    } table[] = {
        {"", ""},
        {"au", "au"},
        {R"x(r-"^(.)"-"\U\1")x", R"x(r-"^(.)"-"\U\1")x"},
        {"caf\xc3\xa9\\", "caf\xc3\xa9\\"},
        {"a\\\x1b", "a\\\\\\x1B"},
        {"\\\xe9", "\\\\\\xE9"},
        {"\\\xe2\x80\xae", "\\\\\\xE2\\x80\\xAE"},
    };
    for (const auto &c : table) {
        EXPECT_EQ(displayTextUtf8(c.bytes), c.shown) << c.bytes;
        // Text left unchanged is not held to this, since displayNameBytes would take a literal
        // \x41 in it for the letter A.
        if (c.shown != c.bytes) {
            EXPECT_EQ(displayNameBytes(QString::fromStdString(c.shown)), c.bytes);
        }
    }
}

TEST(DisplayName, EveryUnseenCharacterIsShownAsItsBytes)
{
    const char32_t unseen[] = {
        0x0080, 0x009F, 0x00AD, 0x034F, 0x061C,  0x115F,  0x1160,  0x17B4,  0x17B5,  0x180B,
        0x180F, 0x200B, 0x200F, 0x2028, 0x202E,  0x2060,  0x206F,  0x3164,  0xFE00,  0xFE0F,
        0xFEFF, 0xFFA0, 0xFFF0, 0xFFF8, 0x1BCA0, 0x1BCA3, 0x1D173, 0x1D17A, 0xE0000, 0xE0FFF,
    };
    for (const char32_t cp : unseen) {
        // Code points above FFFF take two UTF-16 units in the QString but become one four-byte
        // UTF-8 sequence.
        const QByteArray utf8 = QString::fromUcs4(&cp, 1).toUtf8();
        const std::string bytes(utf8.constData(), std::size_t(utf8.size()));
        QString escaped;
        // The bytes are read as unsigned so that C2 is not widened to a negative number. Only the
        // digits are put in upper case, the x stays lower: U+00AD is C2 AD in UTF-8 and gives
        // \xC2\xAD.
        for (const unsigned char b : bytes)
            escaped += QStringLiteral("\\x") +
                       QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        EXPECT_EQ(displayName(bytes), escaped) << std::hex << std::uint32_t(cp);
        EXPECT_EQ(displayNameUtf8(bytes), escaped.toStdString()) << std::hex << std::uint32_t(cp);
    }
}

// Every byte alone and every pair, and random names: one display each, read back unchanged.
TEST(DisplayNameRoundTrip, EveryShortNameAndRandomOnes)
{
    for (int a = 0; a < 256; ++a) {
        const std::string one(1, char(a));
        ASSERT_EQ(displayNameBytes(displayName(one)), one) << a;
        for (int b = 0; b < 256; ++b) {
            // Braces make a string of exactly these two characters, NUL included; parentheses
            // would take the first value as a length.
            const std::string two{char(a), char(b)};
            ASSERT_EQ(displayNameBytes(displayName(two)), two) << a << ' ' << b;
            ASSERT_EQ(displayNameUtf8(two), displayName(two).toUtf8().toStdString())
                << a << ' ' << b;
        }
    }
    // The fixed seed repeats the same names on each run with the same standard library. The length
    // counts pieces, not bytes, and may be 0, which tries the empty name.
    std::mt19937 random(20);
    std::uniform_int_distribution<int> byte(0, 255), length(0, 40);
    const char pieces[] = {'\\', 'x', 'A', '9', '\x1b', '\xc2', '\x9b', '\xe9'};
    const char *unseen[] = {"\xe2\x80\xae", "\xe2\x81\xa6", "\xe2\x80\x8b", "\xef\xbb\xbf"};
    for (int round = 0; round < 20000; ++round) {
        std::string name;
        for (int n = length(random); n > 0; --n) {
            // Half the picks (0 to 127) take a piece that can form escapes, controls or cut
            // sequences, an eighth (128 to 159) a whole unseen character, and the rest any byte. A
            // pick of 130 gives 130 % 4 = 2, the zero-width space.
            const int pick = byte(random);
            if (pick < 128)
                name += pieces[pick % sizeof pieces];
            else if (pick < 160)
                name += unseen[pick % 4];
            else
                name += char(byte(random));
        }
        const QString shown = displayName(name);
        ASSERT_EQ(displayNameBytes(shown), name);
        ASSERT_EQ(displayNameUtf8(name), shown.toUtf8().toStdString());
        for (QChar c : shown)
            ASSERT_TRUE(c.unicode() >= 0x20 && c.unicode() != 0x7F &&
                        !(c.unicode() >= 0x80 && c.unicode() < 0xA0))
                << "a control character is shown raw";
        // These ranges cover the four sequences in unseen: U+202E, U+2066, U+200B and U+FEFF. A
        // sequence added there needs its range added here.
        for (QChar c : shown)
            ASSERT_FALSE((c.unicode() >= 0x200B && c.unicode() <= 0x200F) ||
                         (c.unicode() >= 0x202A && c.unicode() <= 0x202E) ||
                         (c.unicode() >= 0x2066 && c.unicode() <= 0x2069) || c.unicode() == 0xFEFF)
                << "an invisible or bidi character is shown raw";
    }
}

} // namespace
