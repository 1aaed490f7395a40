#include "workflow/core/displayname.h"

#include "engine/utf8.h"

#include <algorithm>
#include <utility>

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

// Where the display of a name goes: a QString for widgets, UTF-8 bytes for a terminal.
struct QStringSink {
    QString &out;
    void plain(char c) { out += QLatin1Char(c); }
    void escaped(unsigned char byte)
    {
        const char text[4] = {'\\', 'x', hexDigits[byte >> 4], hexDigits[byte & 0xF]};
        out += QLatin1String(text, 4);
    }
    void character(const char *utf8, std::size_t n)
    {
        out += QString::fromUtf8(utf8, qsizetype(n));
    }
};

struct Utf8Sink {
    std::string &out;
    void plain(char c) { out += c; }
    void escaped(unsigned char byte)
    {
        const char text[4] = {'\\', 'x', hexDigits[byte >> 4], hexDigits[byte & 0xF]};
        out.append(text, 4);
    }
    void character(const char *utf8, std::size_t n) { out.append(utf8, n); }
};

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// C1 controls, which a terminal may act on like ESC [; and what is drawn as nothing or turns
// the order of the text around it, so that one name can pass for another or reverse the
// rest of its line: the default-ignorable code points (bidi embeddings, overrides and
// isolates, zero-width characters, variation selectors, tags) and the line and paragraph
// separators.
bool unseen(char32_t cp)
{
    static constexpr std::pair<char32_t, char32_t> ranges[] = {
        {0x0080, 0x009F},   {0x00AD, 0x00AD},   {0x034F, 0x034F}, {0x061C, 0x061C},
        {0x115F, 0x1160},   {0x17B4, 0x17B5},   {0x180B, 0x180F}, {0x200B, 0x200F},
        {0x2028, 0x202E},   {0x2060, 0x206F},   {0x3164, 0x3164}, {0xFE00, 0xFE0F},
        {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    for (const auto &[first, last] : ranges)
        if (cp >= first && cp <= last)
            return true;
    return false;
}

// The one display rule, written once for both sinks.
template <typename Sink> void appendDisplay(Sink sink, std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F)
                sink.escaped(c);
            else if (c == '\\') {
                sink.plain('\\');
                sink.plain('\\');
            } else
                sink.plain(char(c));
            ++i;
            continue;
        }
        const size_t n = utf8::sequenceLength(bytes, i);
        if (n == 0 || unseen(utf8::decode(bytes, i, n))) {
            const size_t end = i + (n ? n : 1);
            for (; i < end; ++i)
                sink.escaped(static_cast<unsigned char>(bytes[i]));
            continue;
        }
        sink.character(bytes.data() + i, n);
        i += n;
    }
}

} // namespace

QString displayName(std::string_view bytes)
{
    QString out;
    out.reserve(qsizetype(bytes.size()));
    appendDisplay(QStringSink{out}, bytes);
    return out;
}

std::string displayNameBytes(const QString &text)
{
    std::string out;
    out.reserve(size_t(text.size()));
    const qsizetype size = text.size();
    qsizetype plainFrom = 0;
    const auto flushPlain = [&](qsizetype upTo) {
        if (upTo > plainFrom)
            out += text.mid(plainFrom, upTo - plainFrom).toStdString();
    };
    for (qsizetype i = 0; i < size; ++i) {
        if (text[i] != QLatin1Char('\\') || i + 1 >= size)
            continue;
        if (text[i + 1] == QLatin1Char('\\')) {
            flushPlain(i);
            out += '\\';
            plainFrom = i + 2;
            ++i;
            continue;
        }
        if (text[i + 1] == QLatin1Char('x') && i + 3 < size && hexValue(text[i + 2]) >= 0 &&
            hexValue(text[i + 3]) >= 0) {
            flushPlain(i);
            out += char(hexValue(text[i + 2]) * 16 + hexValue(text[i + 3]));
            plainFrom = i + 4;
            i += 3;
        }
    }
    flushPlain(size);
    return out;
}

std::string displayNameUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    appendDisplay(Utf8Sink{out}, bytes);
    return out;
}

void appendDisplayNameUtf8(std::string &out, std::string_view bytes)
{
    appendDisplay(Utf8Sink{out}, bytes);
}

std::string displayTextUtf8(std::string_view bytes)
{
    std::string shown = displayNameUtf8(bytes);
    // Every other change makes one byte four.
    const std::size_t backslashes = std::size_t(std::count(bytes.begin(), bytes.end(), '\\'));
    if (shown.size() == bytes.size() + backslashes)
        return std::string(bytes);
    return shown;
}
