// The regex replace command, zero-filled counters and the Unicode case codes: what each does,
// how each fails, and that none of them changes what a control string valid before means.
#include "engine/controlstringengine.h"
#include "enginerows.h"
#include "tagfiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Kind = ControlStringProblem::Kind;
// The tables below copy this string while they are being initialised, so it must stay defined
// above them.
const std::string none(ControlStringEngine::noResult);

// Raw strings use ~ as delimiter because many patterns contain a parenthesis followed by a quote,
// which would end a plain one. Empty matches count too: b* on "abc" matches before a, at b, again
// before c and at the end, giving "-a--c-". Literals with byte escapes are split where the next
// letter would be read as another hex digit.
const std::vector<Row> regexRows = {
    {"groupsSwapped", R"~(r-"(\d+)_(.*)"-"\2 \1")~", "01_intro.mp3", "intro.mp3 01"},
    {"dollarGroups", R"~(r-'(\d+)_(.*)'-'$2 $1')~", "01_intro.mp3", "intro.mp3 01"},
    {"wholeMatch", R"~(r-"b+"-"[\0]")~", "abbc", "a[bb]c"},
    {"everyMatch", R"~(r-"a"-"o")~", "banana", "bonono"},
    {"noMatchKeepsTheName", R"~(r-"z"-"o")~", "banana", "banana"},
    {"firstOnlyFlag", R"~(r-"a"-"o"-"1")~", "banana", "bonana"},
    {"caselessFlag", R"~(r-"A"-"x"-"i")~", "aAa", "xxx"},
    {"caselessBeyondAscii", R"~(r-"É"-"e"-"i")~", "caf\xC3\xA9", "cafe"},
    {"extendedFlag", R"~(r-"\d+  # digits"-"N"-"x")~", "ab12cd", "abNcd"},
    {"flagsTogether", R"~(r-"A"-"x"-"i1")~", "aAa", "xAa"},
    {"blanksAndQuoteKinds", R"~(r - 'a' - "b" - '1')~", "aa", "ba"},
    {"flagsWithoutDash", R"~(r-"a"-"b" "1")~", "aa", "ba"},
    {"emptyReplacementDeletes", R"~(r-"\s+"-"")~", "a  b c", "abc"},
    {"emptyMatchesBetweenCharacters", R"~(r-"x*"-"-")~", "abc", "-a-b-c-"},
    {"emptyMatchAfterAMatch", R"~(r-"b*"-"-")~", "abc", "-a--c-"},
    {"matchAtTheEnd", R"~(r-"\.mp3$"-".ogg")~", "a.mp3.mp3", "a.mp3.ogg"},
    {"emptyMatchAtTheEnd", R"~(r-"$"-".bak")~", "a", "a.bak"},
    {"groupThatTookNoPart", R"~(r-"(a)|(b)"-"[\1\2]")~", "ab", "[a][b]"},
    {"upperAcrossGroups", R"~(r-"(\w+) (\w+)"-"\U\1 \2\E!")~", "ab cd", "AB CD!"},
    {"upperThenLower", R"~(r-"(\w+) (\w+)"-"\U\1 \L\2")~", "Ab Cd", "AB cd"},
    {"upperNextThenLower", R"~(r-"(\w+)"-"\u\L\1")~", "hELLO wORLD", "Hello World"},
    {"lowerNext", R"~(r-"(\w+)"-"\l\1")~", "ABC", "aBC"},
    {"upperNextWaitsForACharacter", R"~(r-"(x?)(b)"-"\u\1\2")~", "ab", "aB"},
    {"upperLiteralText", R"~(r-"x"-"\Uyz")~", "axb", "aYZb"},
    {"upperBeyondAscii", R"~(r-"(.+)"-"\U\1")~", "\xC3\xA9lan \xCF\x89", "\xC3\x89LAN \xCE\xA9"},
    {"upperLeavesSharpS", R"~(r-"(.+)"-"\U\1")~",
     "stra\xC3\x9F"
     "e",
     "STRA\xC3\x9F"
     "E"},
    {"namedGroup", R"~(r-"(?<num>\d+)"-"#${num}")~", "a12", "a#12"},
    {"numberedInBraces", R"~(r-"(\d)"-"${1}0")~", "a1", "a10"},
    {"literalBackslashAndDollar", R"~(r-"x"-"\\\$")~", "x", "\\$"},
    {"invalidBytesStay", R"~(r-"a"-"b")~",
     "a\xFF"
     "a",
     "b\xFF"
     "b"},
    {"invalidByteIsNoCharacter", R"~(r-"."-"_")~", "a\xFF\xC3\xA9", "_\xFF_"},
    {"invalidByteSplitsWords", R"~(r-"(\w+)"-"[\1]")~",
     "ab\xFF"
     "cd",
     "[ab]\xFF[cd]"},
    {"charactersNotBytes", R"~(r-"^(.)"-"<\1>")~", "\xC3\xA9t\xC3\xA9", "<\xC3\xA9>t\xC3\xA9"},
    {"thenTheNextCommand", R"~(r-"_+"-" "|awl)~", "my__song_title", "My Song Title"},
    {"resultMayBeEmpty", R"~(r-".*"-"")~", "abc", ""},
};

// The number is start plus step times counter: ##(10,10) with counter 2 gives 30. A later counter
// element in the same command goes one step further, so #(0,10)<->n* with counter 1 writes 10 and
// then 20. The width counts digits without the sign, hence -07. In reversed commands the numbers
// are read back to front as well, so 01,01 means 10,10 but 10,10 means 01,01. Running out of name
// gives no result without a failure, unlike a malformed start or step.
const std::vector<Row> counterRows = {
    {"threeDigits", "###<_>*", "a", "007_a", false, 7},
    {"oneIsLikeN", "#<_>*", "a", "12_a", false, 12},
    {"widthSmallerThanTheNumber", "##<_>*", "a", "123_a", false, 123},
    {"start", "###(1)<_>*", "a", "001_a"},
    {"startAndStep", "##(10,10)<_>*", "a", "30_a", false, 2},
    {"blanksAroundStartAndStep", "#( 1 , 2 )*", "a", "3a", false, 1},
    {"negativeStep", "#(10,-3)*", "a", "4a", false, 2},
    {"zeroStep", "#(5,0)*", "a", "5a", false, 9},
    {"negativeKeepsItsSignBeforeTheZeros", "##(-7)*", "a", "-07a"},
    {"negativeWiderThanTheDigits", "###(-3)<_>*", "a", "-002_a", false, 1},
    {"negativeStartReachesZero", "##(-1)*", "a", "00a", false, 1},
    {"secondElementWritesTheNext", "##(0,5)<->##*", "x", "00-05x"},
    {"stepStaysForTheCommand", "#(0,10)<->n*", "x", "10-20x", false, 1},
    {"nStartThenZeroFilled", "n(5)<->###*", "x", "5-006x"},
    {"largestValuesDoNotWrap", "#(2147483647,2147483647)*", "a", "4611686016279904256a", false,
     2147483647},
    {"reversedAtTheEnd", "*<_>)1(###", "photo", "photo_001"},
    {"reversedStartAndStepReadBackToFront", "*<_>)01,01(##", "photo", "photo_30", false, 2},
    {"reversedDigitsAsWritten", "*<_>)10,10(##", "photo", "photo_03", false, 2},
    {"reversedNegative", "*<_>)7-(##", "photo", "photo_-07"},
    {"reversedWithoutStart", "*<_>####", "photo", "photo_0042", false, 42},
    {"usedUpBeforeTheCounter", "++###*", "ab", none},
    {"startNotClosed", "#(1*", "a", none, true},
    {"emptyStart", "#()*", "a", none, true},
    {"stepMissing", "#(1,)*", "a", none, true},
    {"startMissing", "#(,2)*", "a", none, true},
    {"threeNumbers", "#(1,2,3)*", "a", none, true},
    {"textAfterTheStart", "#(1x)*", "a", none, true},
    {"startAboveInt32", "#(2147483648)*", "a", none, true},
    {"stepAboveInt32", "#(1,2147483648)*", "a", none, true},
};

// An accented letter is either one code point or a base letter followed by a combining mark, and
// the two look alike on screen, so the bytes are spelt out. Bytes that are not UTF-8 must stay in
// their place while the text on both sides is still converted. A code counts only when it is the
// whole command, in lower case.
const std::vector<Row> formRows = {
    {"composeDecomposed", "an", "e\xCC\x81t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
    {"decomposeComposed", "ad", "\xC3\xA9t\xC3\xA9", "e\xCC\x81te\xCC\x81"},
    {"decomposeThenCompose", "ad|an",
     "\xC3\x9Cn\xC3\xAF"
     "c\xC3\xB8"
     "d\xC3\xA9",
     "\xC3\x9Cn\xC3\xAF"
     "c\xC3\xB8"
     "d\xC3\xA9"},
    {"composeThenDecompose", "an|ad",
     "U\xCC\x88"
     "ber",
     "U\xCC\x88"
     "ber"},
    {"asciiLeavesAsciiAlone", "aa", "plain-name_01.txt", "plain-name_01.txt"},
    {"asciiByTransliteration", "aa",
     "\xC3\x9Cn\xC3\xAF"
     "c\xC3\xB8"
     "d\xC3\xA9 Stra\xC3\x9F"
     "e",
     "Unicode Strasse"},
    {"asciiLigature", "aa", "\xC3\xA6ther", "aether"},
    {"asciiFromDecomposed", "aa",
     "U\xCC\x88"
     "ber",
     "Uber"},
    {"asciiMixedScripts", "aa",
     "Stra\xC3\x9F"
     "e \xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 "
     "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1.mp3",
     "Strasse Moskva Athena.mp3"},
    {"asciiKeepsInvalidBytesInPlace", "aa", "\xC3\x9C\xFF\xFE\xC3\x9F", "U\xFF\xFEss"},
    {"composeKeepsInvalidBytesInPlace", "an",
     "e\xCC\x81\xFF"
     "e\xCC\x81",
     "\xC3\xA9\xFF\xC3\xA9"},
    {"decomposeKeepsACutSequence", "ad", "\xC3\xA9\xC3", "e\xCC\x81\xC3"},
    {"emptyName", "aa", "", ""},
    {"codeWithTextAfterIsNoCode", "aan", "x", none, true},
    {"upperCaseCodeIsNoCode", "aA", "x", none, true},
};

// One test body serves three tables. The prefix given at each instantiation becomes part of the
// test name, so a label has to be unique only within its own table.
class NewForms : public testing::TestWithParam<Row> {};

TEST_P(NewForms, applyAsTheTablesSay)
{
    checkRow(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Regex, NewForms, testing::ValuesIn(regexRows), rowName);
INSTANTIATE_TEST_SUITE_P(ZeroFilledCounter, NewForms, testing::ValuesIn(counterRows), rowName);
INSTANTIATE_TEST_SUITE_P(UnicodeForms, NewForms, testing::ValuesIn(formRows), rowName);

// The offset counts bytes within the part at fault, not within the control string: the pattern,
// the replacement, the flags or the date format, depending on the kind.
struct ProblemRow {
    const char *label;
    std::string control;
    Kind kind;
    std::size_t offset = 0;
};

// gtest finds this through the type of its argument, so it has to stay in the same namespace as
// ProblemRow.
void PrintTo(const ProblemRow &row, std::ostream *os)
{
    *os << row.label << ": " << testing::PrintToString(row.control);
}

std::string problemName(const testing::TestParamInfo<ProblemRow> &info)
{
    return info.param.label;
}

// Rows with Kind::None are refused too, but without a reason to show. For the others the offset is
// traced in the part itself: in the flags "iz" the i is known and the z at 1 is not; in the format
// "%Y-%q" the unknown code starts at 3. With several bad commands the first one is reported, so
// the flag q hides the unclosed group after it.
const std::vector<ProblemRow> problemRows = {
    {"unclosedGroup", R"~(r-"(a"-"x")~", Kind::BadPattern, 2},
    {"nothingToRepeat", R"~(r-"a**"-"x")~", Kind::BadPattern, 2},
    {"patternNotUtf8", "r-\"a\xFF\"-\"x\"", Kind::BadPattern, 1},
    {"groupThePatternLacks", R"~(r-"(a)"-"\2")~", Kind::NoSuchGroup, 0},
    {"dollarGroupThePatternLacks", R"~(r-"a"-"x$1")~", Kind::NoSuchGroup, 1},
    {"unknownGroupName", R"~(r-"(?<n>a)"-"${m}")~", Kind::NoSuchGroup, 0},
    {"unknownEscape", R"~(r-"a"-"x\q")~", Kind::BadEscape, 1},
    {"backslashAtTheEnd", R"~(r-"a"-"x\")~", Kind::BadEscape, 1},
    {"dollarAlone", R"~(r-"a"-"5$ each")~", Kind::BadEscape, 1},
    {"braceNotClosed", R"~(r-"(a)"-"${1")~", Kind::BadEscape, 0},
    {"emptyBraces", R"~(r-"(a)"-"${}")~", Kind::BadEscape, 0},
    {"unknownFlag", R"~(r-"a"-"b"-"g")~", Kind::BadFlag, 0},
    {"unknownSecondFlag", R"~(r-"a"-"b"-"iz")~", Kind::BadFlag, 1},
    {"firstProblemWins", R"~(r-"a"-"b"-"q"|r-"("-"x")~", Kind::BadFlag, 0},
    {"malformedWithoutReason", R"~(r-"a"-"b"-"i" "x")~", Kind::None, 0},
    {"replacementMissing", R"~(r-"a")~", Kind::None, 0},
    {"noQuoteAtTheEndIsAPositionCommand", R"~(r-"a"-"b"*)~", Kind::None, 0},
    {"unknownDateCode", "D(%Y-%q)*", Kind::BadDateFormat, 3},
    {"percentAtTheEndOfTheFormat", "D(%Y%)*", Kind::BadDateFormat, 2},
    {"dateWithoutFormat", "D*", Kind::None, 0},
    {"dateFormatNotClosed", "D(%Y*", Kind::None, 0},
};

class Problems : public testing::TestWithParam<ProblemRow> {};

TEST_P(Problems, refuseTheControlStringAndSayWhy)
{
    const ProblemRow &row = GetParam();
    ControlStringEngine engine;
    engine.load(row.control);
    // The kind must be there straight after load, so that a caller can report a bad control string
    // without having a name to try. It is checked again below because apply must not lose it.
    EXPECT_EQ(engine.problem().kind, row.kind) << "known at load, before any name";
    EXPECT_EQ(engine.apply("abc", "", 0), none);
    EXPECT_TRUE(engine.failed());
    EXPECT_EQ(engine.problem().kind, row.kind);
    EXPECT_EQ(engine.problem().offset, row.offset);
    // Only the presence of a message is checked for a bad pattern, not its wording.
    if (row.kind == Kind::BadPattern) {
        EXPECT_FALSE(engine.problem().message.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Regex, Problems, testing::ValuesIn(problemRows), problemName);

TEST(RegexReplace, aRunawayPatternGivesUpOnTheNameAndSaysSo)
{
    // The 40 letters can be split among the repeated groups in 2 to the power 39 ways, and the
    // final b makes each of them fail at the end anchor.
    const std::string name = std::string(40, 'a') + "b";
    ControlStringEngine engine;
    engine.load(R"(r-"(a+)+$"-"x")");
    // The pattern is well formed, so load finds nothing wrong; the cost shows only when a name is
    // tried. That is why the problem also records the name.
    EXPECT_EQ(engine.problem().kind, Kind::None);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(engine.apply(name, "", 0), none);
    EXPECT_TRUE(engine.failed());
    EXPECT_EQ(engine.problem().kind, Kind::TooCostly);
    EXPECT_EQ(engine.problem().name, name);
    // Not a speed target: unbounded backtracking on 40 characters would run for hours.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));

    // A cheap name under the same pattern is fine.
    ControlStringEngine fresh;
    // Here the run of letters reaches the end of the name, so the first try matches "aa" and
    // leaves "bx".
    fresh.load(R"(r-"(a+)+$"-"x")");
    EXPECT_EQ(fresh.apply("baa", "", 0), "bx");
    EXPECT_FALSE(fresh.failed());
}

TEST(RegexReplace, loadClearsAnEarlierProblem)
{
    ControlStringEngine engine;
    // The pattern is a lone opening parenthesis, which cannot compile. The next load has to
    // replace both the command and the recorded problem.
    engine.load(R"(r-"("-"x")");
    EXPECT_EQ(engine.problem().kind, Kind::BadPattern);
    engine.load(R"(r-"a"-"x")");
    EXPECT_EQ(engine.problem().kind, Kind::None);
    EXPECT_EQ(engine.apply("abc", "", 0), "xbc");
    EXPECT_FALSE(engine.failed());
}

// The zone is the value given to TZ, since the same moment is written differently from place to
// place.
struct DateRow {
    const char *label;
    std::string control;
    const char *zone;
    std::string expected;
};

void PrintTo(const DateRow &row, std::ostream *os)
{
    *os << row.label << ": " << testing::PrintToString(row.control) << " in " << row.zone;
}

std::string dateName(const testing::TestParamInfo<DateRow> &info)
{
    return info.param.label;
}

// 2024-05-06 14:03:09 UTC, a Monday; 16:03:09 in Berlin's summer time.
constexpr std::time_t modified = 1715004189;

// Times are written with dashes where %T would usually give colons. Day 127 comes from 31+29+31+30
// days up to the end of April in a leap year, plus 6. The reversed row reads back to front as
// .*D(%Y-%m-%d)<_>*, so it passes the extension first and puts the date before the dot, the right
// way round.
const std::vector<DateRow> dateRows = {
    {"fullDateAndTime", "D(%F_%T)<_>*", "UTC", "2024-05-06_14-03-09_a.jpg"},
    {"eachCode", "D(%Y %y %m %d %H %M %S %j)<_>*", "UTC", "2024 24 05 06 14 03 09 127_a.jpg"},
    {"percentSign", "D(100%%)*", "UTC", "100%a.jpg"},
    {"localTime", "D(%H-%M)<_>*", "Europe/Berlin", "16-03_a.jpg"},
    {"textAroundCodes", "D(shot on %d.%m.)*", "UTC", "shot on 06.05.a.jpg"},
    {"emptyFormat", "D()*", "UTC", "a.jpg"},
    {"reversedBeforeTheExtension", "*<_>)d%-m%-Y%(D*.", "UTC", "a_2024-05-06.jpg"},
    {"twoElementsOneRead", "D(%Y)<->D(%m)*", "UTC", "2024-05a.jpg"},
    {"withACounter", "D(%F)<_>##(1)<_>*", "UTC", "2024-05-06_01_a.jpg"},
};

class FileDate : public testing::TestWithParam<DateRow> {};

TEST_P(FileDate, writesTheModificationTime)
{
    const DateRow &row = GetParam();
    const char *before = std::getenv("TZ");
    // Copied at once, because the pointer from getenv may no longer hold after setenv changes the
    // variable.
    const std::string saved = before ? before : "";
    setenv("TZ", row.zone, 1);
    // Makes the C library take up the new zone now; not every conversion function looks at TZ
    // again by itself.
    tzset();
    TempDir dir;
    const std::string path = dir.write("a.jpg", "x");
    const struct timespec times[2] = {{modified, 0}, {modified, 0}};
    // Access and modification time are both set to the fixed moment, so the expected text does not
    // depend on when the test runs.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    ControlStringEngine engine;
    engine.load(row.control);
    EXPECT_TRUE(engine.readsFiles());
    EXPECT_EQ(engine.apply("a.jpg", path, 0), row.expected);
    EXPECT_FALSE(engine.failed());
    // A variable that was not set is removed again, not left behind with an empty value, so later
    // tests see the environment as it was.
    if (before)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

INSTANTIATE_TEST_SUITE_P(Formats, FileDate, testing::ValuesIn(dateRows), dateName);

TEST(FileDate, aFileThatCannotBeReadWritesNothing)
{
    ControlStringEngine engine;
    engine.load("D(%F)<_>*");
    // An unreadable file costs only the date: the underscore and the name are still written, and
    // the command does not count as failed.
    EXPECT_EQ(engine.apply("a", "/no/such/dir/a", 0), "_a");
    EXPECT_FALSE(engine.failed());
}

// Today's language as the reference describes it, judged on the control string alone: whether
// the engine before these forms carried out every command, given a name long enough and with a
// dot wherever ".*" or ".!" wants one. Checked against the engine below on the old forms.
bool todaysCommandAccepted(std::string piece)
{
    // An empty command does nothing, which makes both an empty control string and a lone | valid.
    if (piece.empty())
        return true;
    constexpr std::string_view quotes = "\"'";
    // Each search starts where the last one ended and passes npos on, so one missing quote or dash
    // makes the final test false. A closing quote must be of the same kind as its opening one.
    if (piece[0] == 'c') {
        const std::size_t open1 = piece.find_first_of(quotes, 1);
        const std::size_t close1 =
            open1 == std::string::npos ? open1 : piece.find(piece[open1], open1 + 1);
        const std::size_t dash = close1 == std::string::npos ? close1 : piece.find('-', close1);
        const std::size_t open2 =
            dash == std::string::npos ? dash : piece.find_first_of(quotes, dash);
        return open2 != std::string::npos &&
               piece.find(piece[open2], open2 + 1) != std::string::npos;
    }
    if (piece[0] == 'a') {
        for (const char *code : {"ai", "al", "au", "abu", "abl", "awu", "awl"})
            if (piece == code)
                return true;
        return false;
    }
    const auto terminal = [](char c) { return c == '*' || c == '!'; };
    // A leading terminal means the command works from the end of the name. Turning the text round
    // and swapping the angle brackets gives the forward form, so one loop checks both: *<.bak>
    // becomes <kab.>*.
    if (terminal(piece.front())) {
        piece.assign(piece.rbegin(), piece.rend());
        for (char &c : piece)
            c = c == '<' ? '>' : c == '>' ? '<' : c;
    }
    // A command needs its terminal at one end only. A lone * still starts with a terminal after
    // being turned round, so it is refused.
    if (!terminal(piece.back()) || terminal(piece.front()))
        return false;
    for (std::size_t i = 0; i < piece.size(); ++i) {
        const char c = piece[i];
        const bool next = i + 1 < piece.size();
        if (c == '+' || c == '-') {
            // At most one digit belongs to the sign. In +12* the 1 is taken and the 2 is then met
            // as an unknown element, which refuses the command.
            if (next && piece[i + 1] >= '0' && piece[i + 1] <= '9')
                ++i;
        } else if (c == '<') {
            // Literal text is skipped as a whole, so characters inside the brackets are not judged
            // as elements.
            i = piece.find('>', i + 1);
            if (i == std::string::npos)
                return false;
        } else if (c == '.') {
            if (!next || !terminal(piece[i + 1]))
                return false;
            // Steps over the terminal that belongs to the dot; otherwise .*<txt>! would be taken
            // as finished at its first star.
            ++i;
        } else if (c == 'n' || c == 'N') {
            if (next && piece[i + 1] == '(') {
                const std::size_t close = piece.find(')', i + 2);
                if (close == std::string::npos)
                    return false;
                const std::string start = piece.substr(i + 2, close - i - 2);
                char *end = nullptr;
                const long long value = std::strtoll(start.c_str(), &end, 10);
                // Some digits must be read and fit 32 bits, but text after them is allowed: 5x
                // passes as 5, while x and 2147483648 do not. A number too large even for strtoll
                // comes back as its limit and is refused as well.
                if (end == start.c_str() || value < -2147483648LL || value > 2147483647LL)
                    return false;
                i = close;
            }
        } else if (c == 'T') {
            // Takes the next character whatever it is, so an unknown letter as in Tq* is no error.
            ++i;
        } else if (terminal(c)) {
            return true;
        } else if (std::string_view("BbLl").find(c) == std::string_view::npos) {
            // This is where # and D are refused, and r as well when it begins a position command,
            // which is what leaves them free for the new forms.
            return false;
        }
    }
    return true; // the terminal was taken as an argument: no name, but no error
}

bool todaysGrammarAccepts(std::string_view controlString)
{
    bool doubleQuoted = false, singleQuoted = false;
    long depth = 0;
    std::size_t begin = 0;
    // Runs one step past the last character, so the final command is checked without needing a |
    // after it.
    for (std::size_t i = 0; i <= controlString.size(); ++i) {
        if (i < controlString.size()) {
            const char c = controlString[i];
            // Each kind of quote is toggled without regard to the other, and the state carries on
            // across the whole control string. A | splits only when both are closed and the
            // bracket depth is exactly zero, so <a|b>* stays one command.
            doubleQuoted ^= c == '"';
            singleQuoted ^= c == '\'';
            depth += (c == '<') - (c == '>');
            if (c != '|' || depth != 0 || doubleQuoted || singleQuoted)
                continue;
        }
        std::string piece(controlString.substr(begin, i - begin));
        // For a piece of blanks only, the first erase removes everything; the second then gets
        // npos, and adding 1 wraps it to 0, which is harmless on an empty string.
        piece.erase(0, piece.find_first_not_of(' '));
        piece.erase(piece.find_last_not_of(' ') + 1);
        if (!todaysCommandAccepted(piece))
            return false;
        begin = i + 1;
    }
    return true;
}

// Every old element and every old way to fail, so that the model above is known to agree with
// the engine where they overlap.
const char *const oldForms[] = {
    "",
    "|",
    "B*",
    "b*",
    "L*",
    "l*",
    "+*",
    "+3<->*",
    "-*",
    "-2*",
    "<a b>*",
    "<a|b>*",
    ".*<txt>!",
    ".!<x>*",
    ".**",
    "n<_>*",
    "n(1)<_>*",
    "N(-3)*",
    "n(5x)*",
    "Ta<_>Tt*",
    "Tq*",
    "*<.bak>",
    "*4-",
    "!*.",
    "*<_>)1(n",
    "c-\"_\"-\"-\"",
    "c'a'-'b'",
    "c - \"a\" - \"b\"",
    "ai",
    "al",
    "au",
    "abu",
    "abl",
    "awu",
    "awl",
    "c-'_'-' '|awl",
    "x*|au",
    "*",
    "!",
    "B",
    "+*<x>",
    "+ *",
    "x*",
    "C*",
    "1*",
    ")*",
    "+12*",
    ".x*",
    "<abc*",
    "n()*",
    "n(1*",
    "n(x)*",
    "n(2147483648)*",
    "*<_>n(1)",
    "c",
    "c-\"a\"-",
    "c-\"a\" \"b\"",
    "a",
    "aU",
    "a u",
    "r*",
    "r\"a\"*",
};

TEST(Compatibility, theModelOfTodaysLanguageAgreesWithTheEngineOnOldForms)
{
    // The model judges the control string alone and assumes that the name never runs out and has a
    // dot when one is wanted, so the name must be long and full of dots.
    const std::string name = "a.long.name.with.many.dots.and.more.txt";
    for (const char *control : oldForms) {
        ControlStringEngine engine;
        engine.load(control);
        engine.apply(name, "/no/such/file", 0);
        // Only failure is compared, not the resulting name. The path names no file, so the tag
        // elements also have to get by without one.
        EXPECT_EQ(todaysGrammarAccepts(control), !engine.failed()) << control;
    }
}

TEST(Compatibility, everyNewFormWasAnErrorBefore)
{
    // Rows that fail today are included too: if the old language had accepted one of them, a
    // control string that used to work would now be refused.
    for (const std::vector<Row> *table : {&regexRows, &counterRows, &formRows}) {
        for (const Row &row : *table)
            EXPECT_FALSE(todaysGrammarAccepts(row.control)) << row.label << ": " << row.control;
    }
    for (const ProblemRow &row : problemRows)
        EXPECT_FALSE(todaysGrammarAccepts(row.control)) << row.label << ": " << row.control;
    for (const DateRow &row : dateRows)
        EXPECT_FALSE(todaysGrammarAccepts(row.control)) << row.label << ": " << row.control;
}

} // namespace
