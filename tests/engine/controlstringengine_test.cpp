/*
 * Checks the engine that makes a new name from an old one by a control string of commands. Cases
 * that need one name and one result are rows of tables, which EngineTable feeds to a shared check;
 * the plain tests cover what a row cannot show, such as one engine used for several names in turn.
 * Within a control string, the text one command leaves is the input of the next. Tag fields are
 * read from small files written once per suite, with standard error captured because a file that
 * cannot be opened is reported there.
 */
#include "engine/controlstringengine.h"
#include "enginerows.h"
#include "tagfiles.h"

#include <gtest/gtest.h>

namespace {

// The text given back when a command has no result. The next command works on it as on a name: au
// makes it -NOTHING- !!!. A wrong control string and a used-up name both give this text, so rows
// tell them apart by the failed flag.
const std::string none(ControlStringEngine::noResult);

// A row holds a label, a control string, a name and the expected result, then whether the engine
// reports failure, and the counter. Rows without the last two expect no failure and count from 0;
// a row with a counter has to spell out the flag before it.
class EngineTable : public testing::TestWithParam<Row> {};

TEST_P(EngineTable, appliesTheControlString)
{
    checkRow(GetParam());
}

// Commands are split at bars, trimmed and run from left to right: c-"_"-"-" and then n< >* turn
// my_song into my-song and 0 my-song. The split follows quotes and brackets without regard to the
// command's own quoting. In c-"it's"-"its"|au the apostrophe opens a quote that nothing closes, so
// the bar does not split, au never runs and the result is its ok.
INSTANTIATE_TEST_SUITE_P(
    Pipeline, EngineTable,
    testing::Values(
        Row{"emptyControlStringCopies", "", "name.txt", "name.txt"},
        Row{"spacesOnlyCopy", "   ", "name.txt", "name.txt"},
        Row{"barAloneIsTwoEmptyCommands", "|", "name", "name"},
        Row{"trailingBarAddsNothing", "B*|", "hello", "Hello"},
        Row{"leadingBarAddsNothing", "|B*", "hello", "Hello"},
        Row{"emptyCommandBetweenBars", "B*||+B*", "hello", "HEllo"},
        Row{"findThenCase", "c-'_'-' '|awl", "my_song", "My Song"},
        Row{"commandsRunInOrder", "B*|c-\"H\"-\"j\"", "hello", "jello"},
        Row{"spacesAroundCommandsAreTrimmed", " c-\"_\"-\"-\" | n< >* ", "my_song", "0 my-song"},
        Row{"barInsideAngleBracketsDoesNotSplit", "<a|b>*", "x", "a|bx"},
        Row{"barInsideDoubleQuotesDoesNotSplit", "c-\"|\"-\"_\"", "a|b", "a_b"},
        Row{"barInsideSingleQuotesDoesNotSplit", "c-'|'-'_'", "a|b", "a_b"},
        Row{"apostropheInDoubleQuotesSwallowsTheRest", "c-\"it's\"-\"its\"|au", "it's ok",
            "its ok"},
        Row{"strayClosingBracketSwallowsTheRest", "c-\">\"-\"x\"|B*", "a>b", "axb"},
        Row{"bracketInsideQuotesStillCounts", "c-\"<\"-\"(\"|B*|c-\">\"-\")\"", "<a>", "(a>"},
        Row{"malformedCommandFeedsTheNextOne", "x*|au", "abc", "-NOTHING- !!!", true},
        Row{"usedUpNameFeedsTheNextOne", "+++*|c-\"!\"-\"?\"", "abc", "-nothing- ???"},
        Row{"everyCommandGetsTheSameCounter", "n<_>*|n<_>*", "a", "3_3_a", false, 3},
        Row{"threeCommands", "c-\"_\"-\" \"|awl|n(1)<_>*", "my_SONG_title", "5_My Song Title",
            false, 4}),
    rowName);

// A position command walks along the name. On file.mp3, .*<txt>! copies up to and including the
// dot, adds txt and drops the rest, which gives file.txt. With .! the characters before the dot go
// but the dot stays, so .!<x>* makes .xb.c of a.b.c. Thus * and ! belong to a dot they follow;
// elsewhere they end the command, and what comes after is ignored. A count after + or - is one
// digit, and 0 takes nothing.
INSTANTIATE_TEST_SUITE_P(
    Position, EngineTable,
    testing::Values(
        Row{"upperB", "B*", "hello", "Hello"}, Row{"upperSmallB", "b*", "hello", "Hello"},
        Row{"lowerL", "L*", "HELLO", "hELLO"}, Row{"lowerSmallL", "l*", "HELLO", "hELLO"},
        Row{"caseOfANonLetterStays", "B*", "1a", "1a"}, Row{"holdOne", "+<_>*", "abc", "a_bc"},
        Row{"holdDigits", "+3<->*", "abcdef", "abc-def"}, Row{"holdZero", "+0<x>*", "abc", "xabc"},
        Row{"skipOne", "-<X>*", "abc", "Xbc"}, Row{"skipDigits", "-2*", "abcdef", "cdef"},
        Row{"skipZero", "-0<x>*", "abc", "xabc"}, Row{"dropTheRest", "++<_>!", "abcdef", "ab_"},
        Row{"replaceExtension", ".*<txt>!", "file.mp3", "file.txt"},
        Row{"dropToDot", ".!<x>*", "a.b.c", ".xb.c"},
        Row{"holdToFirstDotThenRest", ".**", "a.b.c", "a.b.c"},
        Row{"holdToDotOnADotWritesTheDot", "+.*<X>*", "a.b", "a.Xb"},
        Row{"dropToDotOnADotDropsNothing", "+.!<X>*", "a.b", "a.Xb"},
        Row{"insertWithSpace", "<a b>*", "x", "a bx"},
        Row{"openingBracketInsideText", "<a<b>*", "x", "a<bx"}, Row{"emptyInsert", "<>*", "x", "x"},
        Row{"twoCharactersKept", "+*", "ab", "ab"},
        Row{"afterTheTerminalIsIgnored", "+*<x>!", "ab", "ab"},
        Row{"holdThenDrop", "+!", "abc", "a"}),
    rowName);

// No result, yet no failure. A character must be left when the terminal is reached: +* holds the
// only character of a and gives nothing, while ab works. In .* the star belongs to the dot, so no
// terminal remains. In +X* the name a is used up before the unknown X is reached, so X is not
// reported.
INSTANTIATE_TEST_SUITE_P(PositionNoResult, EngineTable,
                         testing::Values(Row{"nameUsedUpByHolds", "+++*", "abc", none},
                                         Row{"oneCharacterNameUsedUp", "+*", "a", none},
                                         Row{"holdPastTheEnd", "+9*", "abcde", none},
                                         Row{"skipPastTheEnd", "-9<x>*", "abcde", none},
                                         Row{"holdToDotSwallowsTheTerminal", ".*", "a.b", none},
                                         Row{"holdToTheLastCharacterDot", ".**", "abc.", none},
                                         Row{"emptyName", "B*", "", none},
                                         Row{"malformedElementNeverReached", "+X*", "a", none}),
                         rowName);

// Here the control string is wrong, or asks for a dot the name lacks, and failed is set. The form
// is checked before the name is used: * fails on an empty name, where B* merely has no result. A
// forward command must end with its terminal, so +*<x> fails although +*<x>! is accepted. Spaces
// are trimmed around a command, not between its elements, and a tab is not trimmed.
INSTANTIATE_TEST_SUITE_P(
    PositionFailure, EngineTable,
    testing::Values(
        Row{"starAlone", "*", "abc", none, true}, Row{"bangAlone", "!", "abc", none, true},
        Row{"bothEnds", "*<x>*", "abc", none, true}, Row{"noTerminal", "B", "abc", none, true},
        Row{"notEndingWithTheTerminal", "+*<x>", "abc", none, true},
        Row{"spaceBetweenElements", "+ *", "abc", none, true},
        Row{"unknownLetter", "x*", "abc", none, true}, Row{"upperCaseC", "C*", "abc", none, true},
        Row{"digit", "1*", "abc", none, true}, Row{"closingParenthesis", ")*", "abc", none, true},
        Row{"tabIsAnElement", "\tB*", "abc", none, true},
        Row{"twoDigitsAfterHold", "+12*", "abc", none, true},
        Row{"dotWithoutTerminal", ".x*", "a.b", none, true},
        Row{"insertNotClosed", "<abc*", "x", none, true},
        Row{"holdToDotWithoutDot", ".*!", "abc", none, true},
        Row{"dropToDotWithoutDot", ".!*", "abc", none, true},
        Row{"nonAsciiElement", "\xC3\xB1*", "abc", none, true},
        Row{"failsEvenOnAnEmptyName", "*", "", none, true}),
    rowName);

// A command that starts with its terminal is read backwards along the name from its end. So *4- on
// song.mp3 skips the last four characters and leaves song, and !*. keeps the .gz of
// archive.tar.gz. A start number is written mirrored: *)21(n starts at 12, while a forward n(1)
// fails, as its closing parenthesis is met first. Inserted text is the exception and reads
// forward: *<ab> turns x into xab.
INSTANTIATE_TEST_SUITE_P(
    Reversed, EngineTable,
    testing::Values(
        Row{"appendText", "*<.bak>", "report.txt", "report.txt.bak"},
        Row{"dropLastCharacters", "*4-", "song.mp3", "song"},
        Row{"keepLastExtension", "!*.", "archive.tar.gz", ".gz"},
        Row{"numberAtTheEnd", "*<_>)1(n", "photo", "photo_1"},
        Row{"multiDigitStart", "*)21(n", "x", "x12"},
        Row{"paddedNumberAtTheEnd", "*N", "a", "a 4", false, 4},
        Row{"insertedTextReadsForward", "*<ab>", "x", "xab"},
        Row{"upperLastCharacter", "*B", "hello", "hellO"},
        Row{"lowerSecondToLast", "*L+", "ABC", "AbC"}, Row{"keepLastThree", "!3+", "abcdef", "def"},
        Row{"insertBeforeLastThree", "*<->3+", "abcdef", "abc-def"},
        Row{"textThenExtension", "!*.<x>", "file.mp3", ".mp3x"},
        Row{"dropFromLastDot", "*<_>!.", "a.b.c", "a.b_."},
        Row{"holdToLastDotSwallowsTheTerminal", "*.", "a.b", none},
        Row{"usedUp", "*3+", "abc", none}, Row{"noDot", "!*.", "abc", none, true},
        Row{"startWrittenForwardFails", "*<_>n(1)", "photo", none, true},
        Row{"reversedEndingWithTerminalFails", "*+*", "abc", none, true},
        Row{"longNameAppend", "*<.bak>", "a fairly long report name of 2024.txt",
            "a fairly long report name of 2024.txt.bak"},
        Row{"longNameKeepExtension", "!*.", "one.two.three.four.five.six.seven", ".seven"},
        Row{"longNameCutAndNumber", "*<_>)7(N5-", "holiday photo from the beach.jpeg",
            "holiday photo from the beach_ 7"},
        Row{"longNameUpperLast", "*B", "the quiet caf\xC3\xA9 at the corner caf\xC3\xA9",
            "the quiet caf\xC3\xA9 at the corner caf\xC3\x89"}),
    rowName);

// A number is the start plus the counter plus the count of numbers this command has already
// written. In n(5)<->n(10)* at counter 0 the first is 5 and the second 10 + 0 + 1 = 11; a plain
// second n keeps the start 5 and gives 6. N pads to two characters with a space and leaves longer
// numbers whole. The start must fit 32 signed bits, but the sum may pass them: 2147483647 + 1
// gives 2147483648.
INSTANTIATE_TEST_SUITE_P(
    Numbering, EngineTable,
    testing::Values(Row{"counterZero", "n<_>*", "a", "0_a"},
                    Row{"startPlusCounter", "n(1)<_>*", "a", "3_a", false, 2},
                    Row{"paddedWithASpace", "N<_>*", "a", " 4_a", false, 4},
                    Row{"paddedTwoDigits", "N<_>*", "a", "12_a", false, 12},
                    Row{"paddedThreeDigits", "N(100)<_>*", "a", "123_a", false, 23},
                    Row{"negative", "n(-3)*", "a", "-2a", false, 1},
                    Row{"paddedNegative", "N(-3)*", "a", "-2a", false, 1},
                    Row{"paddedZero", "N(-3)*", "a", " 0a", false, 3},
                    Row{"secondNumberCountsOn", "n<->n*", "x", "0-1x"},
                    Row{"startStaysForTheCommand", "n(5)<->n*", "x", "5-6x"},
                    Row{"laterStartReplacesEarlier", "n(5)<->n(10)*", "x", "5-11x"},
                    Row{"trailingCharactersIgnored", "n(5x)*", "a", "5a"},
                    Row{"leadingBlanksAndSign", "n( +7)*", "a", "7a"},
                    Row{"longStartText", "n(0000000000000000000000000042)*", "a", "42a"},
                    Row{"largestStart", "n(2147483647)*", "a", "2147483647a"},
                    Row{"smallestStart", "n(-2147483648)*", "a", "-2147483648a"},
                    Row{"sumPastInt32DoesNotWrap", "n(2147483647)*", "a", "2147483648a", false, 1},
                    Row{"negativeCounter", "n*", "a", "-5a", false, -5},
                    Row{"startNotClosed", "n(1*", "a", none, true},
                    Row{"emptyStart", "n()*", "a", none, true},
                    Row{"startWithoutDigits", "n(x)*", "a", none, true},
                    Row{"signWithoutDigits", "n(-)*", "a", none, true},
                    Row{"startAboveInt32", "n(2147483648)*", "a", none, true},
                    Row{"startBelowInt32", "N(-2147483649)*", "a", none, true},
                    Row{"hugeStart", "n(99999999999999999999999)*", "a", none, true}),
    rowName);

// The first quote of either kind opens the find text and the next of that kind closes it; a dash
// must then come before the replacement's quote. Matches are taken from the left without overlap,
// so aa to b makes ba of aaa, and text put in is not searched again. An emptied name is a real
// result, not noResult. Some literals are broken after a hex escape because the escape would take
// a following a as another digit.
INSTANTIATE_TEST_SUITE_P(
    FindReplace, EngineTable,
    testing::Values(Row{"everyOccurrence", "c-\"_\"-\"-\"", "my_song_01", "my-song-01"},
                    Row{"leftmostMatchWins", "c-\"aa\"-\"b\"", "aaa", "ba"},
                    Row{"caseSensitive", "c-\"A\"-\"x\"", "abc", "abc"},
                    Row{"emptyFindChangesNothing", "c-\"\"-\"x\"", "abc", "abc"},
                    Row{"emptyReplacementDeletes", "c-'.mp3'-\"\"", "a.mp3.mp3", "a"},
                    Row{"resultMayBeEmpty", "c-\"x\"-\"\"", "xxx", ""},
                    Row{"noDashBeforeTheFindText", "c'a'-'b'", "aXa", "bXb"},
                    Row{"blanksAroundTheDash", "c - \"a\" - \"b\"", "aXa", "bXb"},
                    Row{"otherStuffIgnored", "cxyz\"a\"zz-q\"b\"rest", "aXa", "bXb"},
                    Row{"apostropheInsideDoubleQuotes", "c-\"a'b\"-\"x\"", "a'b", "x"},
                    Row{"doubleQuoteInsideApostrophes", "c-'say \"hi\"'-'hi'", "say \"hi\"", "hi"},
                    Row{"quoteKindsChosenApart", "c-\"a\"-'b\"c'", "a", "b\"c"},
                    Row{"replacementLonger", "c-\"o\"-\"00\"", "foo", "f0000"},
                    Row{"replacementNotRescanned", "c-\"a\"-\"aa\"", "aa", "aaaa"},
                    Row{"oneByteForOneByteInALongName", "c-\"_\"-\" \"",
                        "__a_very_long_name_with_gaps__", "  a very long name with gaps  "},
                    Row{"oneByteAmongLongNonAscii", "c-\"_\"-\"-\"",
                        "\xC3\xA9_\xC3\xA9_\xC3\xA9_\xC3\xA9__\xC3\xA9_\xC3\xA9_\xC3\xA9_",
                        "\xC3\xA9-\xC3\xA9-\xC3\xA9-\xC3\xA9--\xC3\xA9-\xC3\xA9-\xC3\xA9-"},
                    Row{"oneByteInsideNonAscii", "c-\"a\"-\"o\"",
                        "\xC3\xA1"
                        "a\xE6\x97\xA5"
                        "a",
                        "\xC3\xA1"
                        "o\xE6\x97\xA5"
                        "o"}),
    rowName);

// Each row lacks a needed part: an opening quote, its partner of the same kind, the dash or the
// replacement. In c-"a'-'b' the apostrophes are text inside a double quote that is never closed.
INSTANTIATE_TEST_SUITE_P(FindReplaceFailure, EngineTable,
                         testing::Values(Row{"alone", "c", "abc", none, true},
                                         Row{"noQuotes", "c-abc", "abc", none, true},
                                         Row{"findNotClosed", "c-\"a", "abc", none, true},
                                         Row{"noDash", "c-\"a\" \"b\"", "abc", none, true},
                                         Row{"noReplacement", "c-\"a\"-", "abc", none, true},
                                         Row{"replacementNotClosed", "c-\"a\"-\"b", "abc", none,
                                             true},
                                         Row{"quoteKindsMustPair", "c-\"a'-'b'", "abc", none, true},
                                         Row{"failsEvenOnAnEmptyName", "c", "", none, true}),
                         rowName);

// After b (first character) or w (each word), u leaves the other letters alone and l lowers them.
// A letter after a space, digit, apostrophe or underscore starts a word, but one after a dot does
// not, so awu keeps the extension of hello world.mp3 and awl makes My Song.mp3 of MY SONG.MP3. An
// empty name comes back empty, where a position command would give no result.
INSTANTIATE_TEST_SUITE_P(
    CaseConversion, EngineTable,
    testing::Values(Row{"invert", "ai", "HeLLo wOrLD", "hEllO WoRld"},
                    Row{"allLower", "al", "HeLLo wOrLD", "hello world"},
                    Row{"allUpper", "au", "HeLLo wOrLD", "HELLO WORLD"},
                    Row{"firstUpper", "abu", "heLLo wOrLD", "HeLLo wOrLD"},
                    Row{"firstUpperRestLower", "abl", "heLLo wOrLD", "Hello world"},
                    Row{"wordsUpper", "awu", "HeLLo wOrLD", "HeLLo WOrLD"},
                    Row{"wordsUpperRestLower", "awl", "HeLLo wOrLD", "Hello World"},
                    Row{"wordsUpperKeepsExtension", "awu", "hello world.mp3", "Hello World.mp3"},
                    Row{"wordsUpperRestLowerExtension", "awl", "MY SONG.MP3", "My Song.mp3"},
                    Row{"digitStartsAWord", "awu", "2pac", "2Pac"},
                    Row{"apostropheStartsAWord", "awu", "o'neil", "O'Neil"},
                    Row{"underscoreStartsAWord", "awu", "a_b", "A_B"},
                    Row{"dotStartsNoWord", "awu", "a.b", "A.b"},
                    Row{"dotStartsNoWordRestLower", "awl", "A.B", "A.b"},
                    Row{"wordStartLooksAtTheInput", "awl", "a-B-c", "A-B-C"},
                    Row{"firstUpperOnANonLetter", "abu", "1abc", "1abc"},
                    Row{"emptyName", "awl", "", ""},
                    Row{"blanksAroundTheCodeTrimmed", "  au  ", "abc", "ABC"}),
    rowName);

// The whole code must match once the blanks around it are trimmed, so au* and a u fail instead of
// running in part. Case counts too: aU and AU are not au.
INSTANTIATE_TEST_SUITE_P(CaseFailure, EngineTable,
                         testing::Values(Row{"alone", "a", "abc", none, true},
                                         Row{"unknownCode", "ax", "abc", none, true},
                                         Row{"trailingStar", "au*", "abc", none, true},
                                         Row{"blankInside", "a u", "abc", none, true},
                                         Row{"codeIsCaseSensitive", "aU", "abc", none, true},
                                         Row{"upperCaseAIsAPositionCommand", "AU", "abc", none,
                                             true}),
                         rowName);

// Characters are UTF-8 characters: one element takes a whole "é", never half of it.
INSTANTIATE_TEST_SUITE_P(
    Unicode, EngineTable,
    testing::Values(Row{"upperLatin1", "B*", "\xC3\xA9lan", "\xC3\x89lan"},
                    Row{"lowerLatin1", "L*", "\xC3\x89LAN", "\xC3\xA9LAN"},
                    Row{"upperLatinExtendedA", "B*",
                        "\xC5\x82\xC3\xB3"
                        "d\xC5\xBA",
                        "\xC5\x81\xC3\xB3"
                        "d\xC5\xBA"},
                    Row{"upperLatinExtendedB", "B*", "\xC7\x8Ex", "\xC7\x8Dx"},
                    Row{"upperGreek", "B*", "\xCF\x89mega", "\xCE\xA9mega"},
                    Row{"upperCyrillic", "B*", "\xD1\x8Fx", "\xD0\xAFx"},
                    Row{"sharpSStays", "B*",
                        "\xC3\x9F"
                        "a",
                        "\xC3\x9F"
                        "a"},
                    Row{"holdTakesAWholeCharacter", "+<_>*",
                        "\xC3\xA9"
                        "a",
                        "\xC3\xA9_a"},
                    Row{"skipTakesAWholeCharacter", "-*", "\xC3\xB1u", "u"},
                    Row{"holdCountsCharacters", "+2*", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
                        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
                    Row{"usedUpByCharacters", "+2*", "\xE6\x97\xA5\xE6\x9C\xAC", none},
                    Row{"fourByteCharacter", "+<_>*", "\xF0\x9F\x8E\xB5x", "\xF0\x9F\x8E\xB5_x"},
                    Row{"reversedUpperLast", "*B", "caf\xC3\xA9", "caf\xC3\x89"},
                    Row{"reversedKeepsCharactersWhole", "!3+", "a\xC3\xB1o\xC3\xB1o", "o\xC3\xB1o"},
                    Row{"reversedDropExtension", "*4-", "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87.mp3",
                        "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87"},
                    Row{"reversedInsertKeepsCharacters", "*<_\xC3\xA9\xE2\x82\xAC>", "x",
                        "x_\xC3\xA9\xE2\x82\xAC"},
                    Row{"insertNonAscii", "<\xC3\xA9>*", "x", "\xC3\xA9x"},
                    Row{"findNonAscii", "c-\"\xC3\xA9\"-\"e\"", "\xC3\xA9t\xC3\xA9", "ete"},
                    Row{"wordsUpperRestLowerAccents", "awl",
                        "\xC3\x89"
                        "COLE \xC3\x89T\xC3\x89",
                        "\xC3\x89"
                        "cole \xC3\x89t\xC3\xA9"},
                    Row{"wordsUpperAccentedStart", "awu",
                        "\xC3\xA7"
                        "a va",
                        "\xC3\x87"
                        "a Va"},
                    Row{"accentedLetterContinuesAWord", "awu",
                        "\xC3\xA9"
                        "a b",
                        "\xC3\x89"
                        "a B"},
                    Row{"combiningMarkContinuesAWord", "awu", "re\xCC\x81sume\xCC\x81 x",
                        "Re\xCC\x81sume\xCC\x81 X"},
                    Row{"allUpperSharpSStays", "au",
                        "stra\xC3\x9F"
                        "e",
                        "STRA\xC3\x9F"
                        "E"},
                    Row{"allLowerGreek", "al", "\xCE\x91\xCE\x98\xCE\x97\xCE\x9D\xCE\x91",
                        "\xCE\xB1\xCE\xB8\xCE\xB7\xCE\xBD\xCE\xB1"},
                    Row{"invertCyrillic", "ai", "\xD0\x81\xD0\xB6", "\xD1\x91\xD0\x96"},
                    Row{"firstUpperRestLowerGreek", "abl", "\xCE\xB1\xCE\x92\xCE\x93",
                        "\xCE\x91\xCE\xB2\xCE\xB3"}),
    rowName);

// A byte that starts no valid sequence is a character of its own and comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    InvalidBytes, EngineTable,
    testing::Values(Row{"latin1NameRoundTrips", "+*", "\xE9t\xE9", "\xE9t\xE9"},
                    Row{"strayByteIsNoLetter", "B*", "\xE9t\xE9", "\xE9t\xE9"},
                    Row{"strayByteIsOneCharacter", "+<_>*", "\xE9t", "\xE9_t"},
                    Row{"strayContinuationIsOneCharacter", "+<_>*", "\xA9\xA9", "\xA9_\xA9"},
                    Row{"cutOffSequenceIsOneCharacterPerByte", "+<_>*", "\xE2\x82", "\xE2_\x82"},
                    Row{"reversedKeepsStrayBytes", "*B+", "ab\xFF", "aB\xFF"},
                    Row{"reversedStrayThenCharacter", "!1+", "a\xC3", "\xC3"},
                    Row{"reversedNextToValidCharacter", "*<_>1+", "\xC3\xA9\xA9", "\xC3\xA9_\xA9"},
                    Row{"allUpperSkipsStrayBytes", "au",
                        "a\xFF"
                        "b",
                        "A\xFF"
                        "B"},
                    Row{"strayByteStartsAWord", "awu",
                        "a\xFF"
                        "b",
                        "A\xFF"
                        "B"},
                    Row{"findStrayByte", "c-\"\xFF\"-\"_\"",
                        "a\xFF"
                        "b",
                        "a_b"},
                    Row{"findStrayContinuationNotInsideACharacter", "c-\"\xA9\"-\"_\"",
                        "\xC3\xA9\xA9", "\xC3\xA9_"},
                    Row{"findStrayLeadNotInsideACharacter", "c-\"\xC3\"-\"_\"", "\xC3\xA9\xC3",
                        "\xC3\xA9_"},
                    Row{"findUnchangedNameRoundTrips", "c-\"q\"-\"z\"", "\xFE\xC3\xA9\xFF\xC0\x80",
                        "\xFE\xC3\xA9\xFF\xC0\x80"}),
    rowName);

TEST(ControlStringEngine, failedStaysSetAcrossApplies)
{
    ControlStringEngine engine;
    engine.load(".*!");
    EXPECT_EQ(engine.apply("abc", "", 0), none);
    EXPECT_TRUE(engine.failed());
    // The name has its dot and gets its result, but failed still tells of the call before. A
    // caller who wants the verdict on one name alone has to load again first.
    EXPECT_EQ(engine.apply("a.b", "", 1), "a.");
    EXPECT_TRUE(engine.failed()) << "only load clears failed";
    EXPECT_FALSE(engine.load(".*!").failed());
}

TEST(ControlStringEngine, loadReplacesTheControlString)
{
    ControlStringEngine engine;
    EXPECT_EQ(engine.apply("name", "", 0), "name") << "an engine never loaded copies the name";
    EXPECT_EQ(engine.load("B*").apply("abc", "", 0), "Abc");
    // The old B* must be gone: left in front, it would make Abc, in which there is no a to
    // replace.
    EXPECT_EQ(engine.load("c-'a'-'z'").apply("abc", "", 0), "zbc");
}

// One engine takes a long, a short and an empty name, so text kept from an earlier call would show
// in a later result. The number is the start 1 plus the counter passed in: 1 + 0, then 1 + 1. The
// empty name passes the find and case commands as an empty string, and only the position command
// has no result for it.
TEST(ControlStringEngine, resultsOfEarlierNamesDoNotLeakIntoLaterOnes)
{
    ControlStringEngine engine;
    engine.load("c-\"_\"-\" \"|awl|n(1)<_>*");
    EXPECT_EQ(engine.apply("a_long_name_of_some_length", "", 0), "1_A Long Name Of Some Length");
    EXPECT_EQ(engine.apply("b", "", 1), "2_B");
    EXPECT_EQ(engine.apply("", "", 2), none) << "an empty name gives no result";
    EXPECT_FALSE(engine.failed());
}

TEST(ControlStringEngine, hasNoLengthLimits)
{
    const std::string longName(5000, 'x');
    const std::string longText(300, 'y');
    ControlStringEngine engine;
    EXPECT_EQ(engine.load("+*").apply(longName, "", 0), longName);
    EXPECT_EQ(engine.load("<" + longText + ">*").apply("a", "", 0), longText + "a");
    EXPECT_EQ(engine.load("*<" + longText + ">").apply("a", "", 0), "a" + longText);
    const std::string find(200, 'f'), replacement(400, 'r');
    EXPECT_EQ(engine.load("c-\"" + find + "\"-\"" + replacement + "\"").apply(find + find, "", 0),
              replacement + replacement);
    // Each command doubles the name, so twelve make 2 to the power 12, or 4096 characters. The bar
    // at the end adds only an empty command.
    std::string many;
    for (int i = 0; i < 12; ++i)
        many += "c-'x'-'xx'|";
    EXPECT_EQ(engine.load(many).apply("x", "", 0), std::string(4096, 'x'));
    // Two characters are the least +* can take, one to hold and one for the star, so ab passes
    // through each of the thousand commands unchanged.
    std::string commands;
    for (int i = 0; i < 1000; ++i)
        commands += "+*|";
    EXPECT_EQ(engine.load(commands).apply("ab", "", 0), "ab");
    // Each load clears failed, so this speaks for the thousand commands only; the earlier lines
    // rest on their compared results.
    EXPECT_FALSE(engine.failed());
}

// The tag element on files the tests write: one with a full tag, one with odd fields, one
// without a tag, and a path with no file.
enum class TagFile { full, odd, untagged, missing };

// Every row is applied to the same name, "name", so that word in an expected result is the old
// name and not a tag field.
struct TagRow {
    // Becomes the test's name as it stands, so it must be unique and free of spaces and
    // punctuation.
    const char *label;
    TagFile file;
    std::string control;
    std::string expected;
    bool failed = false;
};

void PrintTo(const TagRow &row, std::ostream *os)
{
    *os << row.label << ": " << testing::PrintToString(row.control);
}

// The tests only read the files, so these are written once per suite and kept behind a static
// pointer, as googletest makes a new fixture object for each test. The table and the TEST_F below
// count as two suites: set-up and teardown run for both, and teardown has to leave dir ready for
// another round.
class TagElementTest : public testing::TestWithParam<TagRow> {
protected:
    static void SetUpTestSuite()
    {
        dir = new TempDir;
        Trailer full;
        full.title = "Song";
        full.artist = "Artist";
        full.album = "Album";
        full.year = "1999";
        // The track number travels with the comment, and the engine must give them back apart: Tc
        // writes Nice and Tn writes 12.
        full.comment = commentWithTrack("Nice", 12);
        // Fields at the edges of decoding: a title of spaces comes out as one space, the year
        // loses its trailing blanks, the artist's Latin-1 bytes become UTF-8, and the album, never
        // set here, writes nothing.
        Trailer odd;
        odd.title = std::string(30, ' ');
        odd.artist = "Caf\xE9 \xC6on";
        odd.year = "99  ";
        dir->write("full.mp3", std::string(300, 'a') + full.bytes());
        dir->write("odd.mp3", std::string(300, 'a') + odd.bytes());
        // Filler without a tag, which sets a file that lacks a tag apart from a file that is not
        // there.
        dir->write("untagged.mp3", std::string(300, 'a'));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static std::string path(TagFile file)
    {
        // Indexed by the value of TagFile, so the order must be that of the enumerators.
        // missing.mp3 is never written.
        static const char *const names[] = {"full.mp3", "odd.mp3", "untagged.mp3", "missing.mp3"};
        return dir->path(names[static_cast<int>(file)]);
    }
    static TempDir *dir;
};

TempDir *TagElementTest::dir = nullptr;

TEST_P(TagElementTest, insertsTagFields)
{
    const TagRow &row = GetParam();
    ControlStringEngine engine;
    engine.load(row.control);
    // googletest allows one stderr capture at a time, so each must be ended by GetCapturedStderr.
    // The text is therefore fetched for the missing file too, although it is not compared here.
    testing::internal::CaptureStderr();
    EXPECT_EQ(engine.apply("name", path(row.file), 0), row.expected);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(engine.failed(), row.failed);
    if (row.file != TagFile::missing) {
        EXPECT_EQ(err, "") << "only a file that cannot be opened is reported";
    }
}

// The character after T is taken as the field, whatever it is. In T* that is the star: with a tag
// it is an unknown field and fails; without one it is passed over, and no terminal is left to give
// a result. Likewise Tq* on an untagged file just copies the name. An empty field writes nothing,
// but a tag without a track number gives 0. In reverse, aT is read as Ta, and the field's text
// still reads forward.
INSTANTIATE_TEST_SUITE_P(
    Fields, TagElementTest,
    testing::Values(TagRow{"artist", TagFile::full, "Ta<_>*", "Artist_name"},
                    TagRow{"title", TagFile::full, "Tt!", "Song"},
                    TagRow{"album", TagFile::full, "Tl<_>*", "Album_name"},
                    TagRow{"year", TagFile::full, "Ty<_>*", "1999_name"},
                    TagRow{"comment", TagFile::full, "Tc<_>*", "Nice_name"},
                    TagRow{"track", TagFile::full, "Tn<_>*", "12_name"},
                    TagRow{"severalFields", TagFile::full, "Ta< - >Tt<.mp3>!", "Artist - Song.mp3"},
                    TagRow{"reversedFieldReadsForward", TagFile::full, "*<_>aT", "name_Artist"},
                    TagRow{"reversedTrackReadsForward", TagFile::full, "*<_>nT", "name_12"},
                    TagRow{"spacesGiveOneSpace", TagFile::odd, "Tt<x>*", " xname"},
                    TagRow{"zerosGiveNothing", TagFile::odd, "Tl<x>*", "xname"},
                    TagRow{"trailingBlanksTrimmed", TagFile::odd, "Ty<x>*", "99xname"},
                    TagRow{"latin1DecodedToUtf8", TagFile::odd, "Ta!", "Caf\xC3\xA9 \xC3\x86on"},
                    TagRow{"noTrackGivesZero", TagFile::odd, "Tn!", "0"},
                    TagRow{"unknownFieldFails", TagFile::full, "Tq*", none, true},
                    TagRow{"terminalAsFieldFails", TagFile::full, "T*", none, true},
                    TagRow{"untaggedWritesNothing", TagFile::untagged, "Ta<_>*", "_name"},
                    TagRow{"untaggedIgnoresTheField", TagFile::untagged, "Tq*", "name"},
                    TagRow{"untaggedTerminalAsField", TagFile::untagged, "T*", none},
                    TagRow{"missingFileWritesNothing", TagFile::missing, "Ta<->Tq*", "-name"}),
    [](const auto &info) { return std::string(info.param.label); });

// A TEST_F on this fixture has no row, so GetParam must not be called here.
TEST_F(TagElementTest, reportsAFileItCannotOpenOncePerApply)
{
    ControlStringEngine engine;
    // Two tag elements stand in the first command and one in the second. One line per apply
    // therefore means that the report is not repeated across commands, and the second line that
    // the next call tries the file anew.
    engine.load("Ta<->Tt*|Ty*");
    const std::string missing = path(TagFile::missing);
    testing::internal::CaptureStderr();
    EXPECT_EQ(engine.apply("name", missing, 0), "-name");
    EXPECT_EQ(engine.apply("name", missing, 1), "-name");
    const std::string line = "I can't open a .mp3 file: " + missing + "\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line + line)
        << "three tag elements try the file once per apply";
    EXPECT_FALSE(engine.failed());
}

} // namespace
