#include "workflow/core/displayname.h"

#include <gtest/gtest.h>

#include <string>

struct DisplayCase {
    const char *what;
    std::string bytes;
    QString shown;
};

class DisplayNameTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayNameTest, ShowsBytes)
{
    EXPECT_EQ(displayName(GetParam().bytes), GetParam().shown) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Names, DisplayNameTest,
    ::testing::Values(DisplayCase{"ascii", "a b.txt", QStringLiteral("a b.txt")},
                      DisplayCase{"utf8", "caf\xc3\xa9", QString::fromUtf8("caf\xc3\xa9")},
                      DisplayCase{"four-byte", "\xf0\x9f\x8e\xb5", QString::fromUtf8("\xf0\x9f\x8e\xb5")},
                      DisplayCase{"latin1 byte", "caf\xe9", QStringLiteral("caf\\xE9")},
                      DisplayCase{"cut sequence", "a\xc3", QStringLiteral("a\\xC3")},
                      DisplayCase{"overlong", "\xc0\xaf", QStringLiteral("\\xC0\\xAF")},
                      DisplayCase{"surrogate", "\xed\xa0\x80", QStringLiteral("\\xED\\xA0\\x80")}));
