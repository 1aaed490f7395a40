/*
 * Checks parseCliArguments on argument lists alone, with no file touched and no command run. Two
 * tables drive it: one of lists that must parse, each with a callback that inspects the resulting
 * options, and one of lists that must be refused, each with a piece of the expected message. Each
 * row runs as a test of its own, named after the row, so a failure points at its argument list.
 */
#include "cli/clioptions.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One accepted argument list. The arguments start after the program name.
struct ParseCase {
    // Becomes part of the test's name, so it has to be unique within the table and made of letters
    // and digits.
    const char *name;
    std::vector<std::string> args;
    // What the parse must give; fields not listed keep their defaults.
    std::function<void(const CliOptions &)> check;
};

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, Options)
{
    const CliParse parse = parseCliArguments(GetParam().args);
    // Stops here on a refused list, so the callback does not add failures about options that were
    // never filled in.
    ASSERT_TRUE(parse.ok) << parse.error;
    GetParam().check(parse.options);
}

// A new row needs only a name, its arguments and a callback. A callback checks just the fields its
// row is about, so a wrong value in another field goes unnoticed there.
INSTANTIATE_TEST_SUITE_P(
    Cli, ParseTest,
    ::testing::Values(
        ParseCase{"ControlOnly",
                  {"B*"},
                  [](const CliOptions &o) {
                      EXPECT_EQ(o.controlString, "B*");
                      EXPECT_TRUE(o.paths.empty());
                      EXPECT_FALSE(o.execute);
                      // Auto is the default that the colour rows further down move away from: a
                      // bare --color gives Always, --color=never gives Never.
                      EXPECT_EQ(o.color, CliOptions::Color::Auto);
                  }},
        ParseCase{"PathsInOrder",
                  {"B*", "b", "a", "c"},
                  [](const CliOptions &o) {
                      // Paths keep the order given and are not sorted by the parser: b, a, c stays
                      // b, a, c.
                      EXPECT_EQ(o.paths, (std::vector<std::string>{"b", "a", "c"}));
                  }},
        ParseCase{"GroupedShortOptions",
                  {"-rx0", "B*"},
                  [](const CliOptions &o) {
                      // One dash can carry several flags: -rx0 counts as -r, -x and -0.
                      EXPECT_TRUE(o.recursive);
                      EXPECT_TRUE(o.execute);
                      EXPECT_TRUE(o.nullSeparated);
                  }},
        ParseCase{"FilterNextArgument",
                  {"-f", "\\.mp3$", "B*", "d"},
                  [](const CliOptions &o) {
                      EXPECT_TRUE(o.hasFilter);
                      EXPECT_EQ(o.filter, "\\.mp3$");
                      // The pattern after -f is consumed as its value, so the next free argument,
                      // B*, is still the control string and d the first path.
                      EXPECT_EQ(o.controlString, "B*");
                      EXPECT_EQ(o.paths, std::vector<std::string>{"d"});
                  }},
        ParseCase{"FilterAttachedInGroup",
                  {"-rftxt", "B*"},
                  [](const CliOptions &o) {
                      EXPECT_TRUE(o.recursive);
                      // Within a group, f takes the rest of the argument as its pattern: -rftxt is
                      // -r followed by -f with txt, not the flags t, x and t.
                      EXPECT_EQ(o.filter, "txt");
                  }},
        ParseCase{"LongFilterWithEquals",
                  {"--filter=a=b", "B*"},
                  [](const CliOptions &o) { EXPECT_EQ(o.filter, "a=b"); }},
        ParseCase{"EmptyFilterIsAFilter",
                  {"--filter", "", "B*"},
                  [](const CliOptions &o) {
                      // hasFilter is what tells an empty pattern from no filter at all, as the
                      // filter string is empty in both cases.
                      EXPECT_TRUE(o.hasFilter);
                      EXPECT_EQ(o.filter, "");
                  }},
        ParseCase{"DoubleDashEndsOptions",
                  {"--", "-x", "-r"},
                  [](const CliOptions &o) {
                      EXPECT_EQ(o.controlString, "-x");
                      EXPECT_EQ(o.paths, std::vector<std::string>{"-r"});
                      // After -- the argument -x is taken as the control string, so it must not
                      // switch on execution as well.
                      EXPECT_FALSE(o.execute);
                  }},
        ParseCase{"LoneDashIsAPath",
                  {"B*", "-"},
                  [](const CliOptions &o) { EXPECT_EQ(o.paths, std::vector<std::string>{"-"}); }},
        ParseCase{"ColorWords",
                  {"--color=never", "B*"},
                  [](const CliOptions &o) { EXPECT_EQ(o.color, CliOptions::Color::Never); }},
        ParseCase{"BareColorIsAlways",
                  {"--color", "B*"},
                  [](const CliOptions &o) { EXPECT_EQ(o.color, CliOptions::Color::Always); }},
        ParseCase{"Policies",
                  {"-x", "--skip-conflicts", "--overwrite", "B*"},
                  [](const CliOptions &o) {
                      EXPECT_TRUE(o.skipConflicts);
                      EXPECT_TRUE(o.overwrite);
                  }},
        ParseCase{"UndoNeedsNoControlString",
                  {"--undo", "-x"},
                  [](const CliOptions &o) {
                      // The list holds no control string, which without --undo would be refused as
                      // missing.
                      EXPECT_TRUE(o.undo);
                      EXPECT_TRUE(o.execute);
                  }},
        ParseCase{
            "HelpWinsOverMissingControl", {"-h"}, [](const CliOptions &o) { EXPECT_TRUE(o.help); }},
        ParseCase{"ShortVersion", {"-V"}, [](const CliOptions &o) { EXPECT_TRUE(o.version); }}),
    [](const auto &info) { return std::string(info.param.name); });

// One refused argument list.
struct ErrorCase {
    const char *name;
    std::vector<std::string> args;
    // A fragment to be found anywhere in the message, so the rest of the wording can change
    // without breaking the row.
    const char *error;
};

class ParseErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ParseErrorTest, IsAUsageError)
{
    const CliParse parse = parseCliArguments(GetParam().args);
    EXPECT_FALSE(parse.ok);
    EXPECT_NE(parse.error.find(GetParam().error), std::string::npos) << parse.error;
}

// Several fragments pin down which part is blamed: for -rq it is 'q' alone, since r is a valid
// flag. The last rows cover options that are fine by themselves but refused in combination.
INSTANTIATE_TEST_SUITE_P(
    Cli, ParseErrorTest,
    ::testing::Values(ErrorCase{"NoControlString", {}, "missing control string"},
                      ErrorCase{"OnlyOptions", {"-r", "-x"}, "missing control string"},
                      ErrorCase{"UnknownLong", {"--frobnicate", "B*"}, "'--frobnicate'"},
                      ErrorCase{"UnknownShort", {"-rq", "B*"}, "'q'"},
                      ErrorCase{"FilterWithoutPattern", {"B*", "-f"}, "'f'"},
                      ErrorCase{"LongFilterWithoutPattern", {"B*", "--filter"}, "--filter"},
                      ErrorCase{"BadColor", {"--color=sometimes", "B*"}, "'sometimes'"},
                      ErrorCase{"FlagWithValue", {"--execute=yes", "B*"}, "--execute"},
                      ErrorCase{"Print0WithExecute", {"--print0", "-x", "B*"}, "--print0"},
                      ErrorCase{"NullAndPaths", {"-0", "B*", "d"}, "standard input"},
                      ErrorCase{"UndoWithControlString", {"--undo", "B*"}, "--undo"},
                      ErrorCase{"UndoAndHistory", {"--undo", "--history"}, "together"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
