#include "engine/controlstringengine.h"

#include "engine/casemap.h"
#include "engine/convertcase.h"
#include "engine/datestamp.h"
#include "engine/phototaken.h"
#include "engine/utf8.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <utility>

namespace {

[[noreturn]] void memoryProblems()
{
    std::fputs("Memory problems!\n", stderr);
    std::exit(-1);
}

bool isChar(std::string_view token, char c)
{
    return token.size() == 1 && token[0] == c;
}

bool isTerminal(std::string_view token)
{
    return isChar(token, '*') || isChar(token, '!');
}

std::string_view trimmed(std::string_view s)
{
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

bool isBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Reads blanks, a sign and digits from text[i] on, the way "%d" does, and leaves i after them.
// False when there is no number or it does not fit 32 bits.
bool readNumber(std::string_view text, std::size_t &i, std::int32_t &value)
{
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t magnitude = 0;
    const std::size_t digits = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > limit)
            return false;
    }
    if (i == digits)
        return false;
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

// A start value as "%d" reads it: whatever follows the number is ignored.
bool parseStart(std::string_view text, std::int32_t &value)
{
    std::size_t i = 0;
    return readNumber(text, i, value);
}

// "start" or "start,step", blanks allowed around each, nothing else.
bool parseStartStep(std::string_view text, std::int32_t &start, bool &hasStep, std::int32_t &step)
{
    std::size_t i = 0;
    const auto blanks = [&] {
        while (i < text.size() && isBlank(text[i]))
            ++i;
    };
    if (!readNumber(text, i, start))
        return false;
    blanks();
    hasStep = i < text.size() && text[i] == ',';
    if (hasStep) {
        ++i;
        if (!readNumber(text, i, step))
            return false;
        blanks();
    }
    return i == text.size();
}

std::vector<std::string_view> characters(std::string_view s)
{
    std::vector<std::string_view> chars;
    chars.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = utf8::charLength(s, i);
        chars.push_back(s.substr(i, len));
        i += len;
    }
    return chars;
}

bool isValidUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = utf8::sequenceLength(s, i);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

// Whether the characters from a character boundary `from` end exactly at `to`.
bool endsOnBoundary(std::string_view s, std::size_t from, std::size_t to)
{
    while (from < to)
        from += utf8::charLength(s, from);
    return from == to;
}

std::uint64_t load8(const char *p)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

void store8(char *p, std::uint64_t w)
{
    std::memcpy(p, &w, 8);
}

// Short pieces go in byte by byte: push_back is inline, append and resize are calls.
void appendShort(std::string &out, std::string_view text)
{
    if (text.size() > 8) {
        out.append(text);
        return;
    }
    for (const char c : text)
        out.push_back(c);
}

// Appends text with its bytes in reverse order, eight at a time.
void appendReversed(std::string &out, std::string_view text)
{
    const std::size_t n = text.size();
    if (n <= 8) {
        for (std::size_t k = n; k > 0; --k)
            out.push_back(text[k - 1]);
        return;
    }
    const std::size_t mark = out.size();
    out.resize(mark + n);
    char *to = out.data() + mark;
    const char *end = text.data() + n;
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8)
        store8(to + k, __builtin_bswap64(load8(end - k - 8)));
    for (; k < n; ++k)
        to[k] = end[-1 - std::ptrdiff_t(k)];
}

void reverseBytes(std::string &text)
{
    char *p = text.data();
    std::size_t i = 0, j = text.size();
    for (; j - i >= 16; i += 8, j -= 8) {
        const std::uint64_t front = load8(p + i), back = load8(p + j - 8);
        store8(p + i, __builtin_bswap64(back));
        store8(p + j - 8, __builtin_bswap64(front));
    }
    std::reverse(p + i, p + j);
}

// The sign, then the digits zero-filled to at least width: -7 at width 2 is "-07". Reversed,
// the bytes go in back to front like every piece of a reversed command.
void writeZeroFilled(std::int64_t value, int width, bool reversed, std::string &out)
{
    char digits[24];
    const bool negative = value < 0;
    // The magnitude of the smallest int64 does not fit int64; it fits its unsigned twin.
    const std::uint64_t magnitude = negative ? 0 - std::uint64_t(value) : std::uint64_t(value);
    const auto result = std::to_chars(digits, digits + sizeof digits, magnitude);
    const std::size_t count = std::size_t(result.ptr - digits);
    const std::size_t zeros = std::size_t(width) > count ? std::size_t(width) - count : 0;
    if (!reversed) {
        if (negative)
            out.push_back('-');
        out.append(zeros, '0');
        out.append(digits, count);
        return;
    }
    for (std::size_t k = count; k > 0; --k)
        out.push_back(digits[k - 1]);
    out.append(zeros, '0');
    if (negative)
        out.push_back('-');
}

} // namespace

ControlStringEngine::ControlStringEngine() : tagSource(&TagSource::files()) {}

ControlStringEngine::ControlStringEngine(TagSource &source) : tagSource(&source) {}

// The tag field named by letter into text; nothing when the file has no tag. False for a
// letter that names no field of a tag that was read. Kept out of the element loop, which runs
// for every name.
bool ControlStringEngine::tagField(char letter, std::string_view path, std::string &text)
{
    if (!tagRead) {
        tagResult = tagSource->read(std::string(path), tag);
        tagRead = true;
    }
    if (tagResult != 1)
        return true;
    switch (letter) {
    case 'a':
        text = tag.artist;
        return true;
    case 't':
        text = tag.title;
        return true;
    case 'l':
        text = tag.album;
        return true;
    case 'y':
        text = tag.year;
        return true;
    case 'c':
        text = tag.comment;
        return true;
    case 'n':
        text = std::to_string(tag.track);
        return true;
    default:
        return false;
    }
}

ControlStringEngine &ControlStringEngine::load(std::string_view text)
{
    try {
        controlString.assign(text);
        failedFlag = false;
        problem_ = ControlStringProblem();
        commands.clear();
        // Splitting depends only on the control string, so it is done once here.
        bool doubleQuoted = false, singleQuoted = false;
        std::ptrdiff_t depth = 0;
        std::size_t begin = 0;
        for (std::size_t i = 0; i <= controlString.size(); ++i) {
            if (i < controlString.size()) {
                const char c = controlString[i];
                if (c == '"')
                    doubleQuoted = !doubleQuoted;
                else if (c == '\'')
                    singleQuoted = !singleQuoted;
                else if (c == '<')
                    ++depth;
                else if (c == '>')
                    --depth;
                if (c != '|' || depth != 0 || doubleQuoted || singleQuoted)
                    continue;
            }
            const std::string_view piece(controlString.data() + begin, i - begin);
            commands.push_back(parseCommand(trimmed(piece)));
            const Command &made = commands.back();
            if (problem_.kind == ControlStringProblem::Kind::None) {
                if (made.regex && !made.regex->ok())
                    problem_ = made.regex->problem();
                else
                    problem_ = made.problem;
            }
            begin = i + 1;
        }
    } catch (const std::bad_alloc &) {
        memoryProblems();
    }
    return *this;
}

bool ControlStringEngine::failed() const
{
    return failedFlag;
}

const ControlStringProblem &ControlStringEngine::problem() const
{
    return problem_;
}

ControlStringEngine::Command ControlStringEngine::parseCommand(std::string_view piece)
{
    if (piece.empty())
        return Command();
    if (piece[0] == 'c')
        return parseFindReplace(piece);
    if (piece[0] == 'a')
        return parseCase(piece);
    // A command that begins with "r" and ends with a quote has never been a position command,
    // which ends with "*" or "!"; any other keeps its old reading.
    if (piece[0] == 'r' && (piece.back() == '"' || piece.back() == '\''))
        return parseRegex(piece);
    return parsePosition(piece);
}

ControlStringEngine::Command ControlStringEngine::parsePosition(std::string_view piece)
{
    Command command;
    command.kind = Command::malformed;
    std::vector<std::string_view> chars = characters(piece);
    command.reversed = isTerminal(chars.front());
    if (command.reversed) {
        // Read from the end: the command mirrored, with "<" and ">" exchanged.
        std::reverse(chars.begin(), chars.end());
        for (std::string_view &c : chars) {
            if (isChar(c, '<'))
                c = ">";
            else if (isChar(c, '>'))
                c = "<";
        }
    }
    if (!isTerminal(chars.back()) || isTerminal(chars.front()))
        return command;
    command.kind = Command::position;

    // Elements are checked only when carried out: a name used up before a malformed element
    // is no failure. So a malformed element becomes a fail element and parsing stops there.
    std::vector<Element> &elements = command.elements;
    const std::size_t n = chars.size();
    const auto isDigitAt = [&](std::size_t k) {
        return k < n && chars[k].size() == 1 && chars[k][0] >= '0' && chars[k][0] <= '9';
    };
    const auto find = [&](std::size_t from, char c) {
        while (from < n && !isChar(chars[from], c))
            ++from;
        return from;
    };
    // The text between the "(" at open and the next ")" into text; the ")"'s place, n if none.
    const auto parenthesized = [&](std::size_t open, std::string &text) {
        const std::size_t close = find(open + 1, ')');
        for (std::size_t k = open + 1; k < close && close < n; ++k)
            text.append(chars[k]);
        return close;
    };
    for (std::size_t i = 0;; ++i) {
        Element e;
        if (i >= n) {
            e.kind = Element::end;
            elements.push_back(std::move(e));
            break;
        }
        const char c = chars[i].size() == 1 ? chars[i][0] : '\0';
        switch (c) {
        case '+':
        case '-':
            e.kind = c == '+' ? Element::hold : Element::skip;
            e.count = 1;
            if (isDigitAt(i + 1))
                e.count = chars[++i][0] - '0';
            break;
        case 'B':
        case 'b':
            e.kind = Element::upper;
            break;
        case 'L':
        case 'l':
            e.kind = Element::lower;
            break;
        case '<': {
            const std::size_t close = find(i + 1, '>');
            if (close >= n)
                break;
            e.kind = Element::insert;
            // A reversed command's output is built back to front, so its texts are stored
            // with their bytes turned around; each character then reads forward at the end.
            for (std::size_t k = i + 1; k < close; ++k) {
                if (command.reversed)
                    e.text.append(chars[k].rbegin(), chars[k].rend());
                else
                    e.text.append(chars[k]);
            }
            i = close;
            break;
        }
        case '.':
            if (i + 1 < n && isChar(chars[i + 1], '*'))
                e.kind = Element::holdToDot;
            else if (i + 1 < n && isChar(chars[i + 1], '!'))
                e.kind = Element::dropToDot;
            ++i;
            break;
        case 'n':
        case 'N':
            if (i + 1 < n && isChar(chars[i + 1], '(')) {
                std::string text;
                const std::size_t close = parenthesized(i + 1, text);
                if (close >= n || !parseStart(text, e.start))
                    break;
                e.hasStart = true;
                i = close;
            }
            e.kind = c == 'n' ? Element::number : Element::paddedNumber;
            break;
        case '#': {
            std::size_t last = i;
            while (last + 1 < n && isChar(chars[last + 1], '#'))
                ++last;
            e.count = int(last - i + 1);
            if (last + 1 < n && isChar(chars[last + 1], '(')) {
                std::string text;
                const std::size_t close = parenthesized(last + 1, text);
                if (close >= n || !parseStartStep(text, e.start, e.hasStep, e.step))
                    break;
                e.hasStart = true;
                last = close;
            }
            i = last;
            e.kind = Element::zeroNumber;
            break;
        }
        case 'D':
        case 'E': {
            if (i + 1 >= n || !isChar(chars[i + 1], '('))
                break;
            std::string format;
            const std::size_t close = parenthesized(i + 1, format);
            if (close >= n)
                break;
            if (const std::size_t bad = datestamp::badCode(format); bad != std::string::npos) {
                command.kind = Command::malformed;
                command.elements.clear();
                command.problem.kind = ControlStringProblem::Kind::BadDateFormat;
                command.problem.offset = bad;
                return command;
            }
            e.kind = c == 'D' ? Element::fileDate : Element::photoDate;
            e.text = std::move(format);
            i = close;
            break;
        }
        case 'T':
            e.kind = Element::tag;
            if (i + 1 < n) {
                ++i;
                // A character of several bytes is no field letter.
                e.field = chars[i].size() == 1 ? chars[i][0] : '\0';
            }
            break;
        case '*':
            e.kind = Element::rest;
            break;
        case '!':
            e.kind = Element::drop;
            break;
        default:
            break;
        }
        const Element::Kind kind = e.kind;
        elements.push_back(std::move(e));
        if (kind == Element::fail || kind == Element::rest || kind == Element::drop)
            break;
    }
    return command;
}

namespace {

constexpr std::string_view quotes = "\"'";

// The text between the first quote at or after from and the next quote of the same kind;
// false when either is missing. after is left just past the closing quote.
bool quotedText(std::string_view piece, std::size_t from, std::string_view &text,
                std::size_t &after)
{
    const std::size_t open = piece.find_first_of(quotes, from);
    if (open == std::string_view::npos)
        return false;
    const std::size_t close = piece.find(piece[open], open + 1);
    if (close == std::string_view::npos)
        return false;
    text = piece.substr(open + 1, close - open - 1);
    after = close + 1;
    return true;
}

// The two texts of "c-'find'-'replace'" and of the regex command: anything before each quote
// is ignored, but a "-" must stand between the two.
bool twoTexts(std::string_view piece, std::string_view &first, std::string_view &second,
              std::size_t &after)
{
    if (!quotedText(piece, 1, first, after))
        return false;
    const std::size_t dash = piece.find('-', after);
    return dash != std::string_view::npos && quotedText(piece, dash + 1, second, after);
}

} // namespace

ControlStringEngine::Command ControlStringEngine::parseFindReplace(std::string_view piece)
{
    Command command;
    command.kind = Command::malformed;
    std::string_view find, replace;
    std::size_t after = 0;
    if (!twoTexts(piece, find, replace, after))
        return command;
    command.kind = Command::findReplace;
    command.find = find;
    command.replace = replace;
    command.findIsValidUtf8 = isValidUtf8(command.find);
    return command;
}

ControlStringEngine::Command ControlStringEngine::parseRegex(std::string_view piece)
{
    Command command;
    command.kind = Command::malformed;
    std::string_view pattern, replacement, flags;
    std::size_t after = 0;
    if (!twoTexts(piece, pattern, replacement, after))
        return command;
    // Then only blanks and "-" up to the flags, and nothing after them.
    const std::size_t open = piece.find_first_not_of(" -", after);
    if (open != std::string_view::npos &&
        (!quotedText(piece, open, flags, after) || after != piece.size()))
        return command;
    command.regex = std::make_unique<RegexReplace>(pattern, replacement, flags);
    if (command.regex->ok())
        command.kind = Command::regexReplace;
    return command;
}

ControlStringEngine::Command ControlStringEngine::parseCase(std::string_view piece)
{
    static constexpr std::string_view codes[] = {"ai", "al", "au", "abu", "abl", "awu", "awl"};
    Command command;
    command.kind = Command::malformed;
    for (int mode = 0; mode < 7; ++mode) {
        if (piece == codes[mode]) {
            command.kind = Command::caseConversion;
            command.caseMode = mode;
            return command;
        }
    }
    static constexpr std::pair<std::string_view, UnicodeForm::Form> forms[] = {
        {"an", UnicodeForm::Form::composed},
        {"ad", UnicodeForm::Form::decomposed},
        {"aa", UnicodeForm::Form::ascii},
    };
    for (const auto &[code, form] : forms) {
        if (piece == code) {
            command.kind = Command::unicodeForm;
            command.form = std::make_unique<UnicodeForm>(form);
        }
    }
    return command;
}

std::string ControlStringEngine::apply(std::string_view name, std::string_view path, int counter)
{
    try {
        return std::string(applyView(name, path, counter));
    } catch (const std::bad_alloc &) {
        memoryProblems();
    }
}

bool ControlStringEngine::readsFiles() const
{
    for (const Command &command : commands)
        for (const Element &e : command.elements)
            if (e.kind == Element::tag || e.kind == Element::fileDate ||
                e.kind == Element::photoDate)
                return true;
    return false;
}

// The entry's own modification time (a link's, not its target's); nothing when it cannot be
// read, as for a tag.
void ControlStringEngine::fileDate(std::string_view format, std::string_view path,
                                   std::string &text)
{
    if (!dateRead) {
        struct stat st;
        dateKnown = ::lstat(std::string(path).c_str(), &st) == 0;
        modified = dateKnown ? st.st_mtime : 0;
        dateRead = true;
    }
    text.clear();
    if (dateKnown)
        datestamp::append(text, format, modified);
}

// The date taken; the modification time, noted, for a file that has none.
void ControlStringEngine::photoDate(std::string_view format, std::string_view path,
                                    std::string &text)
{
    if (!takenRead) {
        takenSource = int(phototaken::read(std::string(path), taken));
        takenRead = true;
    }
    text.clear();
    const auto source = phototaken::Source(takenSource);
    if (source == phototaken::Source::none)
        return;
    fileDateUsed = fileDateUsed || source == phototaken::Source::fileDate;
    datestamp::append(text, format, taken);
}

bool ControlStringEngine::readsTags() const
{
    for (const Command &command : commands)
        for (const Element &e : command.elements)
            if (e.kind == Element::tag)
                return true;
    return false;
}

std::string_view ControlStringEngine::applyView(std::string_view name, std::string_view path,
                                                int counter)
{
    try {
        tagRead = false;
        dateRead = false;
        takenRead = false;
        fileDateUsed = false;
        std::string_view current = name;
        int next = 0;
        for (const Command &command : commands) {
            std::string &out = buffers[next];
            switch (command.kind) {
            case Command::empty:
                continue;
            case Command::malformed:
                failedFlag = true;
                out.assign(noResult);
                break;
            case Command::position:
                positionCommand(command, current, path, counter, out);
                break;
            case Command::findReplace:
                findReplaceCommand(command, current, out);
                break;
            case Command::regexReplace:
                if (command.regex->apply(current, out) != RegexReplace::Result::Done) {
                    failedFlag = true;
                    if (problem_.kind == ControlStringProblem::Kind::None)
                        problem_ = command.regex->problem();
                    out.assign(noResult);
                }
                break;
            case Command::caseConversion:
                caseCommand(command, current, out);
                break;
            case Command::unicodeForm:
                command.form->apply(current, out);
                break;
            }
            current = out;
            next ^= 1;
        }
        return current;
    } catch (const std::bad_alloc &) {
        memoryProblems();
    }
}

void ControlStringEngine::positionCommand(const Command &command, std::string_view name,
                                          std::string_view path, int counter, std::string &out)
{
    try {
        out.clear();
        const bool done = command.reversed ? runPosition<true>(command, name, path, counter, out)
                                           : runPosition<false>(command, name, path, counter, out);
        if (!done)
            out.assign(noResult);
    } catch (const std::bad_alloc &) {
        failedFlag = true;
        out.assign(noResult);
    }
}

// A reversed command reads the name from its end and writes the output back to front: every
// piece goes in with its bytes turned around, and the whole output is turned at the end.
template <bool reversed>
bool ControlStringEngine::runPosition(const Command &command, std::string_view name,
                                      std::string_view path, int counter, std::string &out)
{
    if (name.empty())
        return false;
    // Forward: the next unread byte. Reversed: the end of the unread part.
    std::size_t pos = reversed ? name.size() : 0;
    std::int64_t start = 0;
    std::int64_t numberStep = 1;
    std::int64_t numberCounter = counter;
    const auto write = [&](std::string_view text) {
        if constexpr (reversed)
            appendReversed(out, text);
        else
            out.append(text);
    };
    const auto step = [&] {
        if constexpr (reversed)
            pos = utf8::previousCharStart(name, pos);
        else
            pos += utf8::charLength(name, pos);
    };
    const auto usedUp = [&] { return reversed ? pos == 0 : pos >= name.size(); };

    for (const Element &e : command.elements) {
        switch (e.kind) {
        case Element::hold:
        case Element::skip: {
            const std::size_t from = pos;
            for (int k = 0; k < e.count && !usedUp(); ++k)
                step();
            if (e.kind == Element::hold)
                write(reversed ? name.substr(pos, from - pos) : name.substr(from, pos - from));
            break;
        }
        case Element::upper:
        case Element::lower: {
            const std::size_t from = pos;
            step();
            const std::size_t first = reversed ? pos : from;
            const std::size_t len = reversed ? from - pos : pos - from;
            const auto b = static_cast<unsigned char>(name[first]);
            if (b < 0x80) {
                const bool change =
                    e.kind == Element::upper ? b >= 'a' && b <= 'z' : b >= 'A' && b <= 'Z';
                out.push_back(static_cast<char>(change ? b ^ 0x20 : b));
                break;
            }
            const std::size_t mark = out.size();
            if (e.kind == Element::upper)
                casemap::appendUpper(out, name, first, len);
            else
                casemap::appendLower(out, name, first, len);
            if constexpr (reversed)
                std::reverse(out.begin() + mark, out.end());
            break;
        }
        case Element::insert:
            appendShort(out, e.text);
            break;
        case Element::holdToDot:
        case Element::dropToDot: {
            const std::size_t dot = reversed ? name.substr(0, pos).rfind('.') : name.find('.', pos);
            if (dot == std::string_view::npos) {
                failedFlag = true;
                return false;
            }
            if (e.kind == Element::holdToDot)
                write(reversed ? name.substr(dot + 1, pos - dot - 1) : name.substr(pos, dot - pos));
            out += '.';
            pos = reversed ? dot : dot + 1;
            break;
        }
        case Element::number:
        case Element::paddedNumber:
        case Element::zeroNumber: {
            if (e.hasStart)
                start = e.start;
            if (e.hasStep)
                numberStep = e.step;
            const std::int64_t value = start + numberCounter * numberStep;
            ++numberCounter;
            if (e.kind == Element::zeroNumber) {
                writeZeroFilled(value, e.count, reversed, out);
                break;
            }
            // "%2d" fills with a space; the fill is part of the text a reversed command turns.
            char digits[24] = {' '};
            char *first = digits + 1;
            const auto result = std::to_chars(first, digits + sizeof digits, value);
            if (e.kind == Element::paddedNumber && result.ptr - first < 2)
                first = digits;
            // Byte by byte: a wide copy of bytes just written one at a time waits for them.
            const std::size_t count = result.ptr - first;
            for (std::size_t k = 0; k < count; ++k)
                out.push_back(reversed ? first[count - 1 - k] : first[k]);
            break;
        }
        case Element::tag: {
            std::string text;
            if (!tagField(e.field, path, text)) {
                failedFlag = true;
                return false;
            }
            write(text);
            break;
        }
        case Element::fileDate: {
            std::string text;
            fileDate(e.text, path, text);
            write(text);
            break;
        }
        case Element::photoDate: {
            std::string text;
            photoDate(e.text, path, text);
            write(text);
            break;
        }
        case Element::rest:
            write(reversed ? name.substr(0, pos) : name.substr(pos));
            if constexpr (reversed)
                reverseBytes(out);
            return true;
        case Element::drop:
            if constexpr (reversed)
                reverseBytes(out);
            return true;
        case Element::fail:
            failedFlag = true;
            return false;
        case Element::end:
            return false;
        }
        if (usedUp())
            return false;
    }
    return false;
}

void ControlStringEngine::findReplaceCommand(const Command &command, std::string_view name,
                                             std::string &out)
{
    try {
        out.clear();
        const std::string &find = command.find;
        if (find.empty()) {
            out.assign(name);
            return;
        }
        std::size_t pos = 0;
        if (find.size() == 1 && command.replace.size() == 1 && command.findIsValidUtf8) {
            // One ASCII byte for another, the common "_" to " ": no byte moves.
            // Eight bytes at a time, branch-free: where the byte stands is anybody's guess.
            out.assign(name);
            const auto from = static_cast<unsigned char>(find[0]);
            const auto to = static_cast<unsigned char>(command.replace[0]);
            constexpr std::uint64_t ones = 0x0101010101010101u, high = ones * 0x80;
            char *p = out.data();
            std::size_t k = 0;
            for (; k + 8 <= name.size(); k += 8) {
                const std::uint64_t w = load8(name.data() + k);
                const std::uint64_t y = w ^ (ones * from);
                const std::uint64_t equal = ~(((y & ~high) + ~high) | y) & high;
                store8(p + k, w ^ ((equal >> 7) * 0xFF & (ones * (from ^ to))));
            }
            for (; k < name.size(); ++k)
                p[k] = p[k] == char(from) ? char(to) : p[k];
            return;
        }
        if (command.findIsValidUtf8) {
            // A valid sequence can only match whole characters, so a byte search will do.
            for (std::size_t hit; (hit = name.find(find, pos)) != std::string_view::npos;
                 pos = hit + find.size()) {
                out.append(name.data() + pos, hit - pos);
                out.append(command.replace);
            }
            out.append(name.substr(pos));
            return;
        }
        // A find text with a stray byte must not match part of a character.
        while (pos < name.size()) {
            if (name.substr(pos, find.size()) == find &&
                endsOnBoundary(name, pos, pos + find.size())) {
                out.append(command.replace);
                pos += find.size();
                continue;
            }
            const std::size_t len = utf8::charLength(name, pos);
            out.append(name.data() + pos, len);
            pos += len;
        }
    } catch (const std::bad_alloc &) {
        memoryProblems();
    }
}

void ControlStringEngine::caseCommand(const Command &command, std::string_view name,
                                      std::string &out)
{
    convertCase(name, command.caseMode, out);
}
