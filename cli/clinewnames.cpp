/*
 * Helpers for new names that arrive as text: one reads a stream whole, one splits it, one turns a
 * displayed line back into a name's bytes.
 */
#include "cli/clinewnames.h"

#include "engine/utf8.h"
#include "workflow/core/displayname.h"

#include <QString>

#include <cerrno>
#include <cstdio>

bool nameFromLine(std::string_view line, std::string &name)
{
    for (std::size_t i = 0; i < line.size();) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = utf8::sequenceLength(line, i);
        // C2 80 to C2 9F encode the control characters U+0080 to U+009F, refused like those below
        // 0x20; C2 A0 passes.
        if (n == 0 || (n == 2 && c == 0xC2 && static_cast<unsigned char>(line[i + 1]) < 0xA0))
            return false;
        i += n;
    }
    name = displayNameBytes(QString::fromUtf8(line.data(), qsizetype(line.size())));
    return true;
}

std::vector<std::string_view> splitText(std::string_view text, char separator)
{
    // The pieces point into text, which must outlive them. "a\n\nb\n" gives "a", "" and "b".
    std::vector<std::string_view> pieces;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find(separator, begin);
        if (end == std::string_view::npos)
            end = text.size();
        pieces.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return pieces;
}

bool readAll(std::FILE *in, std::string &all)
{
    all.clear();
    errno = 0;
    std::string buffer(1 << 16, '\0');
    for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;)
        all.append(buffer.data(), got);
    if (!std::ferror(in))
        return true;
    // errno was cleared before reading, so zero here means the failed read set none; callers still
    // get an error to print.
    if (errno == 0)
        errno = EIO;
    return false;
}
