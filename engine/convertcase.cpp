/*
 * Changes the case of UTF-8 text in one pass, character by character. The mode given at run time
 * selects a template instance once, so the loop itself tests no mode. The loop carries one flag
 * from character to character, whether the last one continues a word, and appends each result to
 * out. As out is emptied first, text must not point into it.
 */
#include "engine/convertcase.h"

#include "engine/casemap.h"
#include "engine/utf8.h"

namespace {

template <int mode>
void convert(std::string_view text, std::string &out)
{
    bool previousJoins = false; // the character before is a letter or "."
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t len = 1;
        char32_t c = b;
        bool valid = true;
        if (b >= 0x80) {
            len = utf8::sequenceLength(text, i);
            valid = len != 0;
            if (valid)
                c = utf8::decode(text, i, len);
            else
                len = 1;
        }
        // A byte that starts no valid sequence is copied as it is, one at a time, and ends a word:
        // a letter after it counts as a word start.
        if (!valid) {
            out += text[i];
            previousJoins = false;
            i += len;
            continue;
        }
        const bool wordStart = !previousJoins;
        const bool letter = casemap::isLetter(c);
        char32_t r = c;
        if constexpr (mode == caseInvert) {
            if (letter) {
                r = casemap::lower(c);
                // Unchanged by lower means already lower case or without a lower form: "a" goes on
                // to "A", while "A" has become "a" and stays so.
                if (r == c)
                    r = casemap::upper(c);
            }
        } else if constexpr (mode == caseAllLower) {
            r = casemap::lower(c);
        } else if constexpr (mode == caseAllUpper) {
            r = casemap::upper(c);
        } else if constexpr (mode == caseFirstUpper) {
            if (i == 0)
                r = casemap::upper(c);
        } else if constexpr (mode == caseFirstUpperRestLower) {
            r = casemap::lower(c);
            if (i == 0)
                r = casemap::upper(r);
        } else if constexpr (mode == caseWordsUpper) {
            if (wordStart)
                r = casemap::upper(c);
        } else {
            r = wordStart ? casemap::upper(c) : casemap::lower(c);
        }
        if (r == c)
            out.append(text.data() + i, len);
        else
            utf8::appendCodePoint(out, r);
        // Taken from the character read, not the one written. A digit or an apostrophe does not
        // join, so caseWordsUpper turns "don't 1st" into "Don'T 1St".
        previousJoins = letter || c == '.';
        i += len;
    }
}

} // namespace

void convertCase(std::string_view text, int mode, std::string &out)
{
    out.clear();
    out.reserve(text.size());
    switch (mode) {
    case caseInvert:
        return convert<caseInvert>(text, out);
    case caseAllLower:
        return convert<caseAllLower>(text, out);
    case caseAllUpper:
        return convert<caseAllUpper>(text, out);
    case caseFirstUpper:
        return convert<caseFirstUpper>(text, out);
    case caseFirstUpperRestLower:
        return convert<caseFirstUpperRestLower>(text, out);
    case caseWordsUpper:
        return convert<caseWordsUpper>(text, out);
    case caseWordsUpperRestLower:
        return convert<caseWordsUpperRestLower>(text, out);
    default:
        out.assign(text);
    }
}

std::string convertCase(std::string_view text, int mode)
{
    std::string out;
    convertCase(text, mode, out);
    return out;
}
