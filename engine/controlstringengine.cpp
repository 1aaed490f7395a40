#include "engine/controlstringengine.h"

#include "engine/casemap.h"
#include "engine/convertcase.h"
#include "engine/utf8.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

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

// Reads a start value the way "%d" does: blanks, a sign, digits, and whatever follows is
// ignored. False when there is no number or it does not fit 32 bits.
bool parseStart(std::string_view text, std::int32_t &value)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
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

ControlStringEngine::Command ControlStringEngine::parseCommand(std::string_view piece)
{
    if (piece.empty())
        return Command();
    if (piece[0] == 'c')
        return parseFindReplace(piece);
    if (piece[0] == 'a')
        return parseCase(piece);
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
                const std::size_t close = find(i + 2, ')');
                if (close >= n)
                    break;
                std::string text;
                for (std::size_t k = i + 2; k < close; ++k)
                    text.append(chars[k]);
                if (!parseStart(text, e.start))
                    break;
                e.hasStart = true;
                i = close;
            }
            e.kind = c == 'n' ? Element::number : Element::paddedNumber;
            break;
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

ControlStringEngine::Command ControlStringEngine::parseFindReplace(std::string_view piece)
{
    Command command;
    command.kind = Command::malformed;
    constexpr std::string_view quotes = "\"'";
    const std::size_t open1 = piece.find_first_of(quotes, 1);
    if (open1 == std::string_view::npos)
        return command;
    const std::size_t close1 = piece.find(piece[open1], open1 + 1);
    if (close1 == std::string_view::npos)
        return command;
    const std::size_t dash = piece.find('-', close1 + 1);
    if (dash == std::string_view::npos)
        return command;
    const std::size_t open2 = piece.find_first_of(quotes, dash + 1);
    if (open2 == std::string_view::npos)
        return command;
    const std::size_t close2 = piece.find(piece[open2], open2 + 1);
    if (close2 == std::string_view::npos)
        return command;
    command.kind = Command::findReplace;
    command.find = piece.substr(open1 + 1, close1 - open1 - 1);
    command.replace = piece.substr(open2 + 1, close2 - open2 - 1);
    command.findIsValidUtf8 = isValidUtf8(command.find);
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
            break;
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
            case Command::caseConversion:
                caseCommand(command, current, out);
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
        case Element::paddedNumber: {
            if (e.hasStart)
                start = e.start;
            // "%2d" fills with a space; the fill is part of the text a reversed command turns.
            char digits[24] = {' '};
            char *first = digits + 1;
            const auto result = std::to_chars(first, digits + sizeof digits, start + numberCounter);
            if (e.kind == Element::paddedNumber && result.ptr - first < 2)
                first = digits;
            // Byte by byte: a wide copy of bytes just written one at a time waits for them.
            const std::size_t count = result.ptr - first;
            for (std::size_t k = 0; k < count; ++k)
                out.push_back(reversed ? first[count - 1 - k] : first[k]);
            ++numberCounter;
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
