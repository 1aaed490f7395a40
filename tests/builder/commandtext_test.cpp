/*
 * Checks the text functions that compose commands: mirroring, adding a token, refreshing the end
 * action, find-and-replace and regex forms, joining, and trying a command on a sample name. A
 * composed command reads front to back and finishes with * or !, or back to front and starts with
 * it. appendToken leaves a "_" where that action belongs and refreshCommand fills it in, so the
 * tests call them in that order. Tables of named rows feed the parameterised tests; the other
 * tests spell out their calls.
 */
#include "builder/core/commandtext.h"

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest prints QStrings as readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
// PrintTo has to sit in QString's own namespace, which these macros open when Qt is built inside
// one, because GoogleTest finds it by argument-dependent lookup.
QT_END_NAMESPACE

namespace {

// Reversing single UTF-16 units would swap the two halves and break the character; the rows that
// use it catch that.
const QString emoji = QString::fromUtf8("\xf0\x9f\x8e\xb5"); // one code point, two UTF-16 units

struct TextCase {
    const char *what;
    QString in;
    QString out;
};

class MirrorCommandTest : public ::testing::TestWithParam<TextCase> {};

// Mirroring reverses the code points and swaps < with >, while round brackets are only moved:
// "<>+<ab>n(5)!" becomes "!)5(n<ba>+<>". Doing it twice must give the input back, which the second
// check holds for each row.
TEST_P(MirrorCommandTest, MirrorsAndIsItsOwnInverse)
{
    const TextCase &c = GetParam();
    EXPECT_EQ(mirrorCommand(c.in), c.out);
    EXPECT_EQ(mirrorCommand(mirrorCommand(c.in)), c.in);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MirrorCommandTest,
    ::testing::Values(TextCase{"empty", "", ""}, TextCase{"start", "<>*", "*<>"},
                      TextCase{"elements", "<>+<ab>n(5)!", "!)5(n<ba>+<>"},
                      TextCase{"dots and case", "<>.!B.*L*", "*L*.B!.<>"},
                      TextCase{"brackets only swap", "a<b", "b>a"},
                      TextCase{"code point kept whole", "<x" + emoji + "y>*", "*<y" + emoji + "x>"},
                      TextCase{"accented", QString::fromUtf8("<\xc3\xa9t\xc3\xa9>!"),
                               QString::fromUtf8("!<\xc3\xa9t\xc3\xa9>")}));

class FlipInsertTextsTest : public ::testing::TestWithParam<TextCase> {};

// Mirroring also turns inserted texts around, so "<ab>" becomes "<ba>"; this function turns them
// back and leaves the rest alone. A "<" without its ">" is no group, and its text keeps its order.
TEST_P(FlipInsertTextsTest, ReversesOnlyBetweenBrackets)
{
    EXPECT_EQ(flipInsertTexts(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FlipInsertTextsTest,
    ::testing::Values(TextCase{"no brackets", ")5(n+!", ")5(n+!"},
                      TextCase{"empty insertion", "*<>", "*<>"},
                      TextCase{"two groups", "!<yx>)5(n<ba>+<>", "!<xy>)5(n<ab>+<>"},
                      TextCase{"one character", "<a>", "<a>"},
                      TextCase{"code point kept whole", "<a" + emoji + "b>", "<b" + emoji + "a>"},
                      TextCase{"unclosed group left alone", "<ab>*<cd", "<ba>*<cd"}));

// One step of composing: the command before, the token, the form; the command after adding
// the token and after the refresh that overwrites its placeholder.
struct StepCase {
    const char *what;
    QString before;
    QString token;
    bool reversed;
    // Still carries the "_" placeholder, last when front to back and first when back to front.
    QString appended;
    QString refreshed;
};

class AppendTokenTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(AppendTokenTest, PlaceholderTakesTheEndAction)
{
    const StepCase &c = GetParam();
    const QString appended = appendToken(c.before, c.token, c.reversed);
    EXPECT_EQ(appended, c.appended);
    // The end action is read from the command as it was before the token, at whichever end it
    // stands, because appending replaces it with the placeholder.
    const bool dropLeaved = c.before.endsWith('!') || c.before.startsWith('!');
    bool reversed = c.reversed;
    EXPECT_EQ(refreshCommand(appended, reversed, c.reversed, dropLeaved), c.refreshed);
    // No change of direction was asked for, so the flag has to come back as it went in.
    EXPECT_EQ(reversed, c.reversed);
}

// Back to front, the token is mirrored and takes the place of the leading action: "<yx>_" turns
// into "_<xy>" in front of ")5(n<ab>+<>", and the refresh then makes "_" a "!".
INSTANTIATE_TEST_SUITE_P(
    Steps, AppendTokenTest,
    ::testing::Values(
        StepCase{"hold", "<>*", "+_", false, "<>+_", "<>+*"},
        StepCase{"insertion", "<>+*", "<ab>_", false, "<>+<ab>_", "<>+<ab>*"},
        StepCase{"numbering keeps drop", "<>+<ab>!", "n(5)_", false, "<>+<ab>n(5)_",
                 "<>+<ab>n(5)!"},
        StepCase{"mirrored insertion lands after the lead", "!)5(n<ab>+<>", "<yx>_", true,
                 "_<xy>)5(n<ab>+<>", "!<xy>)5(n<ab>+<>"},
        StepCase{"tag code mirrored back to front", "*<>", "Ta_", true, "_aT<>", "*aT<>"},
        StepCase{"until dot back to front", "*+<>", ".!_", true, "_!.+<>", "*!.+<>"}));

// reversedIn is the direction the input is written in, wantReversed the one asked for; where they
// differ, the command is turned around. dropLeaved picks ! over * as the end action.
struct RefreshCase {
    const char *what;
    QString in;
    bool reversedIn;
    bool wantReversed;
    bool dropLeaved;
    QString out;
};

class RefreshCommandTest : public ::testing::TestWithParam<RefreshCase> {};

TEST_P(RefreshCommandTest, AppliesDirectionThenEndAction)
{
    const RefreshCase &c = GetParam();
    bool reversed = c.reversedIn;
    EXPECT_EQ(refreshCommand(c.in, reversed, c.wantReversed, c.dropLeaved), c.out);
    EXPECT_EQ(reversed, c.wantReversed);
}

// Turning a command keeps inserted texts readable: "<ab>" stays "<ab>" while the elements around
// it change order. Only the action at the end is overwritten, so the inner * in "<>.*<x y>*"
// survives the switch to "!<x y>*.<>".
INSTANTIATE_TEST_SUITE_P(
    Refreshes, RefreshCommandTest,
    ::testing::Values(
        RefreshCase{"unchanged", "<>+*", false, false, false, "<>+*"},
        RefreshCase{"drop front to back", "<>+*", false, false, true, "<>+!"},
        RefreshCase{"drop back to front", "*+<>", true, true, true, "!+<>"},
        RefreshCase{"to back to front", "<>+<ab>n(5)!", false, true, true, "!)5(n<ab>+<>"},
        RefreshCase{"to front to back", "!<xy>)5(n<ab>+<>", true, false, true, "<>+<ab>n(5)<xy>!"},
        RefreshCase{"switch and end action at once", "<>.*<x y>*", false, true, true, "!<x y>*.<>"},
        RefreshCase{"empty command gets an end action", "", false, false, false, "*"}));

TEST(RefreshCommand, DirectionThereAndBackRestoresTheCommand)
{
    for (const QString &command :
         {QStringLiteral("<>+<ab>n(5)<xy>!"), QStringLiteral("<>B.!<a b c>Tn-L.*<>< >*"),
          "<>+<" + emoji + QString::fromUtf8("\xc3\xa9z>*")}) {
        bool reversed = false;
        // The call sets reversed to the new direction, and the second call below relies on that to
        // know how its input is written.
        const QString back = refreshCommand(command, reversed, true, command.endsWith('!'));
        ASSERT_TRUE(reversed);
        // Without this check, a function that never turned anything around would pass the
        // comparison below.
        EXPECT_NE(back, command);
        EXPECT_EQ(refreshCommand(back, reversed, false, command.endsWith('!')), command);
    }
}

TEST(Tokens, Elements)
{
    // An empty text becomes a single space, so the token never reads "<>", which stands for
    // something else in a command.
    EXPECT_EQ(insertionToken("", false), "< >_");
    EXPECT_EQ(insertionToken("", true), "< >_");
    EXPECT_EQ(insertionToken("ab c", false), "<ab c>_");
    // Back to front, the text is written reversed because appendToken mirrors the whole token: "<c
    // ba>_" ends up as "_<ab c>".
    EXPECT_EQ(insertionToken("ab c", true), "<c ba>_");
    EXPECT_EQ(numberingToken(0), "n_");
    EXPECT_EQ(numberingToken(5), "n(5)_");
    EXPECT_EQ(numberingToken(100000), "n(100000)_");
    const char *tags[] = {"Ta_", "Tt_", "Tl_", "Ty_", "Tc_", "Tn_"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(tagToken(i), QLatin1String(tags[i])) << i;
    EXPECT_TRUE(hasAngleBracket("a<b"));
    EXPECT_TRUE(hasAngleBracket(">"));
    EXPECT_FALSE(hasAngleBracket("a(b)"));
}

TEST(Tokens, LongTextsAreComposedWhole)
{
    const QString text(2000, QLatin1Char('x'));
    // The "y" and "z" mark the ends of the long texts, so a cut or a text left reversed would
    // show. The first insertion is made front to back and then turned; the second is added back to
    // front and turned again.
    QString command = appendToken("<>*", insertionToken(text + "y", false), false);
    bool reversed = false;
    command = refreshCommand(command, reversed, true, false);
    EXPECT_EQ(command, "*<" + text + "y><>");
    command = refreshCommand(appendToken(command, insertionToken(text + "z", true), true), reversed,
                             false, true);
    EXPECT_EQ(command, "<><" + text + "y><" + text + "z>!");

    const FindReplaceText fr = composeFindReplace(text, text);
    EXPECT_EQ(fr.command, "c - \"" + text + "\" - \"" + text + "\"");
}

// command is what the caller gets along with outcome; it is empty in the rows that are refused.
struct FindReplaceCase {
    const char *what;
    QString find;
    QString replace;
    FindReplaceText::Outcome outcome;
    QString command;
};

class ComposeFindReplaceTest : public ::testing::TestWithParam<FindReplaceCase> {};

TEST_P(ComposeFindReplaceTest, QuotesAndRefusals)
{
    const FindReplaceCase &c = GetParam();
    const FindReplaceText got = composeFindReplace(c.find, c.replace);
    EXPECT_EQ(got.outcome, c.outcome);
    EXPECT_EQ(got.command, c.command);
}

// Both fields share one kind of quote: double by default, single as soon as either field holds a
// double quote. So the two kinds together are refused even when split over the fields. The percent
// rows guard against texts being taken for QString::arg places. The last row breaks both rules and
// shows that the bracket is reported first.
INSTANTIATE_TEST_SUITE_P(
    Forms, ComposeFindReplaceTest,
    ::testing::Values(
        FindReplaceCase{"plain", "_", "-", FindReplaceText::Composed, "c - \"_\" - \"-\""},
        FindReplaceCase{"empty fields are a space", "", "", FindReplaceText::Composed,
                        "c - \" \" - \" \""},
        FindReplaceCase{"single quote keeps double quotes", "it's", "x", FindReplaceText::Composed,
                        "c - \"it's\" - \"x\""},
        FindReplaceCase{"double quote takes single quotes", "a\"b", "", FindReplaceText::Composed,
                        "c - 'a\"b' - ' '"},
        FindReplaceCase{"percent signs are text", "%1", "%2", FindReplaceText::Composed,
                        "c - \"%1\" - \"%2\""},
        FindReplaceCase{"both quotes in one field", "a\"'", "x", FindReplaceText::IllegalQuotes,
                        ""},
        FindReplaceCase{"quotes split over fields", "'", "\"", FindReplaceText::IllegalQuotes, ""},
        FindReplaceCase{"less-than in find", "a<", "x", FindReplaceText::AngleBracket, ""},
        FindReplaceCase{"greater-than in replace", "a", ">", FindReplaceText::AngleBracket, ""},
        FindReplaceCase{"brackets win over quotes", "\"<", "'", FindReplaceText::AngleBracket,
                        ""}));

TEST(Tokens, ZeroFilledNumbering)
{
    EXPECT_EQ(numberingToken(0, 1, 1), "n_") << "the dialog's defaults write today's n";
    EXPECT_EQ(numberingToken(5, 1, 1), "n(5)_");
    // The arguments are start, digits and step. Step 1 is left out, and so is start 0 unless a
    // step follows, as in "###(0,-2)". One digit is written as n only with step 1; with step 10 it
    // becomes "#(10,10)".
    EXPECT_EQ(numberingToken(0, 3, 1), "###_");
    EXPECT_EQ(numberingToken(7, 2, 1), "##(7)_");
    EXPECT_EQ(numberingToken(10, 1, 10), "#(10,10)_");
    EXPECT_EQ(numberingToken(0, 3, -2), "###(0,-2)_");
}

struct RegexCase {
    const char *what;
    QString pattern, replacement, flags;
    RegexText::Outcome outcome;
    QString command;
};

// Prints the row's name when a case fails, where GoogleTest would otherwise dump the struct's
// bytes.
void PrintTo(const RegexCase &c, std::ostream *os)
{
    *os << c.what;
}

class ComposeRegexTest : public ::testing::TestWithParam<RegexCase> {};

TEST_P(ComposeRegexTest, QuotesFlagsAndRefusals)
{
    const RegexCase &c = GetParam();
    const RegexText got = composeRegex(c.pattern, c.replacement, c.flags);
    EXPECT_EQ(got.outcome, c.outcome);
    EXPECT_EQ(got.command, c.command);
}

// Unlike in find-and-replace, empty texts stay empty, and angle brackets may appear if each "<" is
// closed after it: "(?<n>a)" passes, "a<" and ">a<" do not. Flags add a third quoted part only
// when there are some.
INSTANTIATE_TEST_SUITE_P(
    Forms, ComposeRegexTest,
    ::testing::Values(
        RegexCase{"plain", "(\\d+)", "[\\1]", "", RegexText::Composed,
                  "r - \"(\\d+)\" - \"[\\1]\""},
        RegexCase{"empty texts stay empty", "", "", "", RegexText::Composed, "r - \"\" - \"\""},
        RegexCase{"flags", "a", "b", "i1", RegexText::Composed, "r - \"a\" - \"b\" - \"i1\""},
        RegexCase{"double quote takes single quotes", "\"", "", "x", RegexText::Composed,
                  "r - '\"' - '' - 'x'"},
        RegexCase{"percent signs are text", "%1", "%2", "", RegexText::Composed,
                  "r - \"%1\" - \"%2\""},
        RegexCase{"named group brackets pair up", "(?<n>a)", "${n}", "", RegexText::Composed,
                  "r - \"(?<n>a)\" - \"${n}\""},
        RegexCase{"open bracket", "a<", "x", "", RegexText::AngleBracket, ""},
        RegexCase{"closing bracket first", ">a<", "x", "", RegexText::AngleBracket, ""},
        RegexCase{"both quotes", "'", "\"", "", RegexText::IllegalQuotes, ""}));

TEST(ApplyToSample, ShowsTheNewNameOrWhyNot)
{
    // The first group takes "01" and the second "intro", so swapping them around a space gives
    // "intro 01".
    const SampleResult swapped = applyToSample("r - \"(\\d+)_(.*)\" - \"\\2 \\1\"", "01_intro");
    EXPECT_FALSE(swapped.refused);
    EXPECT_EQ(swapped.name, "intro 01");
    // The group is never closed, so the pattern cannot compile; the result then tells the kind and
    // place of the problem instead of a name.
    const SampleResult bad = applyToSample("r - \"(a\" - \"x\"", "abc");
    EXPECT_TRUE(bad.refused);
    EXPECT_EQ(bad.problem.kind, ControlStringProblem::Kind::BadPattern);
    EXPECT_EQ(bad.problem.offset, 2u);
}

TEST(JoinCommands, EarlierCommandsOnlyWhenAskedAndPresent)
{
    // The commands are joined with "|", but with nothing before there must be no leading bar. An
    // earlier text that already holds a bar is kept as it is.
    EXPECT_EQ(joinCommands("B*", "<>+*", true), "B*|<>+*");
    EXPECT_EQ(joinCommands("B*", "<>+*", false), "<>+*");
    EXPECT_EQ(joinCommands("", "<>+*", true), "<>+*");
    EXPECT_EQ(joinCommands("a|b", "al", true), "a|b|al");
}

} // namespace
