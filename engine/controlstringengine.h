#pragma once

#include "engine/controlstringproblem.h"
#include "engine/regexreplace.h"
#include "engine/tagsource.h"
#include "engine/unicodeforms.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Applies a control string to file names. Commands are separated by "|" (not inside quotes or
// angle brackets) and trimmed of spaces; each works on the result of the one before. The first
// character picks the kind; one line each, counter 0 unless given:
//
//   position   "B*"             "hello"          -> "Hello"
//              "++<_>!"         "abcdef"         -> "ab_"
//              "n(1)<_>*"       "a", counter 2   -> "3_a"
//              "##(10,10)<_>*"  "a", counter 2   -> "30_a"
//              "Tt<.mp3>!"      "x", title Song  -> "Song.mp3"
//              "D(%F)<_>*"      "a", mtime 6 May 2024 -> "2024-05-06_a"
//              "E(%F)<_>*"      "a.jpg", shot 1 Jun 2023 -> "2023-06-01_a.jpg"
//   reversed   "*<.bak>"        "report.txt"     -> "report.txt.bak"
//   find       "c-\"_\"-\"-\""  "my_song_01"     -> "my-song-01"
//   regex      "r-'(\\d+)_(.*)'-'\\2 \\1'"  "01_intro" -> "intro 01"
//   case       "awl"            "MY SONG.MP3"    -> "My Song.mp3"
//              "aa"             "Straße"         -> "Strasse"
//   pipeline   "c-'_'-' '|awl"  "my_song"        -> "My Song"
//
// The tag element reads the file at path through a TagSource, at most once per apply however
// many "T" elements the commands hold ("Ta<->Tt*" reads one tag).
//
// A malformed command sets failed() and yields noResult; a name used up before the command
// ends yields noResult with failed() clear ("+++*" on "abc"); problem() then says more where
// the engine knows more (a pattern that does not compile, a match that gave up). Characters are
// UTF-8 characters; a byte that starts no valid sequence is a character of its own and comes back
// unchanged.
class ControlStringEngine {
public:
    static constexpr std::string_view noResult = "-nothing- !!!";

    // Tags from the files themselves (TagSource::files()).
    ControlStringEngine();
    // Tags from source, which must outlive the engine.
    explicit ControlStringEngine(TagSource &source);

    ControlStringEngine &load(std::string_view controlString);
    std::string apply(std::string_view name, std::string_view path, int counter);
    // The same result without a copy per name: it stays valid until the next apply or load
    // (or, where no command changed it, for as long as name does).
    std::string_view applyView(std::string_view name, std::string_view path, int counter);
    bool failed() const;
    // Why the control string was refused: set by load for a regex that does not compile, by
    // apply for a match that gave up; Kind::None where failed() alone says it all.
    const ControlStringProblem &problem() const;
    // Whether any element reads the file's tag: only then does apply look at the path.
    bool readsTags() const;
    // Whether any element reads the file, its tag or its dates.
    bool readsFiles() const;
    // Whether the last apply wrote a file's modification time for want of a date taken.
    bool usedFileDate() const { return fileDateUsed; }

private:
    struct Element {
        enum Kind : std::uint8_t {
            hold,         // count characters as they are
            skip,         // count characters dropped
            upper,        // one character in upper case
            lower,        // one character in lower case
            insert,       // text
            holdToDot,    // ".*": up to the next dot, then the dot
            dropToDot,    // ".!": the dot only
            number,       // "n": start value plus counter
            paddedNumber, // "N": the same, at least two wide, space-filled
            zeroNumber,   // "#": the same, at least count digits, zero-filled, in steps
            tag,          // "T": a field of the file's MP3 tag
            fileDate,     // "D(format)": the file's modification time
            photoDate,    // "E(format)": the date the photo was taken, else the file's
            rest,         // "*": the rest of the name, then done
            drop,         // "!": done
            fail,         // a malformed element
            end,          // the command ran out before a terminal element
        };
        Kind kind = fail;
        bool hasStart = false;
        char field = 0;
        int count = 0;
        bool hasStep = false;
        std::int32_t start = 0;
        std::int32_t step = 1;
        std::string text; // insert: bytes in output order (reversed for a reversed command)
    };

    struct Command {
        enum Kind : std::uint8_t {
            empty,
            malformed,
            position,
            findReplace,
            regexReplace,
            caseConversion,
            unicodeForm,
        };
        Kind kind = empty;
        bool reversed = false;
        bool findIsValidUtf8 = true;
        int caseMode = 0;
        std::vector<Element> elements;
        std::string find;
        std::string replace;
        // Made once per load: the compiled pattern and the ICU converter.
        std::unique_ptr<RegexReplace> regex;
        std::unique_ptr<UnicodeForm> form;
        // Why a new form refused the command at load, where there is more to say.
        ControlStringProblem problem;
    };

    static Command parseCommand(std::string_view piece);
    static Command parsePosition(std::string_view piece);
    static Command parseFindReplace(std::string_view piece);
    static Command parseCase(std::string_view piece);
    static Command parseRegex(std::string_view piece);

    void positionCommand(const Command &command, std::string_view name, std::string_view path,
                         int counter, std::string &out);
    void findReplaceCommand(const Command &command, std::string_view name, std::string &out);
    void caseCommand(const Command &command, std::string_view name, std::string &out);
    template <bool reversed>
    bool runPosition(const Command &command, std::string_view name, std::string_view path,
                     int counter, std::string &out);

    [[gnu::noinline]] bool tagField(char letter, std::string_view path, std::string &text);
    [[gnu::noinline]] void fileDate(std::string_view format, std::string_view path,
                                    std::string &text);
    [[gnu::noinline]] void photoDate(std::string_view format, std::string_view path,
                                     std::string &text);

    std::string controlString;
    std::vector<Command> commands;
    std::string buffers[2]; // each command reads one and writes the other
    bool failedFlag = false;
    ControlStringProblem problem_;
    TagSource *tagSource;
    // The tag of the file of the running apply, read by its first "T" element.
    bool tagRead = false;
    int tagResult = 0;
    TagFields tag;
    // The file's modification time, read by the first "D" element of the running apply.
    bool dateRead = false;
    bool dateKnown = false;
    std::time_t modified = 0;
    // The date taken, read by the first "E" element of the running apply.
    bool takenRead = false;
    int takenSource = 0; // a phototaken::Source
    std::tm taken{};
    bool fileDateUsed = false;
};
