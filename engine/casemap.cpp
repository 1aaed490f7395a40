/*
 * Maps single characters between cases and appends them, mapped, to a string. ASCII is worked out
 * by arithmetic; other characters are found by binary search in fixed tables, which must therefore
 * stay sorted.
 */
#include "engine/casemap.h"

#include "engine/unicodetables.h"
#include "engine/utf8.h"

#include <algorithm>

namespace casemap {

namespace {

char32_t lookUp(const unicodetables::CaseMapping *table, std::size_t count, char32_t c)
{
    const auto end = table + count;
    const auto it = std::lower_bound(table, end, c, [](const unicodetables::CaseMapping &m,
                                                       char32_t v) { return m.from < v; });
    // A character without an entry maps to itself.
    return it != end && it->from == c ? it->to : c;
}

template <char32_t (*map)(char32_t)>
void appendMapped(std::string &out, std::string_view s, std::size_t i, std::size_t len)
{
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        out += static_cast<char>(map(b));
        return;
    }
    // A length that does not match means a broken sequence; its bytes are copied as they are
    // instead of being decoded.
    if (utf8::sequenceLength(s, i) != len) {
        out.append(s.data() + i, len);
        return;
    }
    utf8::appendCodePoint(out, map(utf8::decode(s, i, len)));
}

} // namespace

char32_t upper(char32_t c)
{
    if (c < 0x80)
        return c >= 'a' && c <= 'z' ? c - 32 : c;
    return lookUp(unicodetables::upperCase, unicodetables::upperCaseCount, c);
}

char32_t lower(char32_t c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    return lookUp(unicodetables::lowerCase, unicodetables::lowerCaseCount, c);
}

bool isLetter(char32_t c)
{
    // Setting the bit worth 32 folds A to Z onto a to z: 'A', 65, becomes 97, while '[', 91,
    // becomes 123, just past 'z'.
    if (c < 0x80)
        return (c | 32) >= 'a' && (c | 32) <= 'z';
    const auto end = unicodetables::letterRanges + unicodetables::letterRangeCount;
    // Finds the first range that ends at or after c; c is a letter if that range also begins at or
    // before it.
    const auto it = std::lower_bound(
        unicodetables::letterRanges, end, c,
        [](const unicodetables::CodeRange &r, char32_t v) { return r.last < v; });
    return it != end && it->first <= c;
}

void appendUpper(std::string &out, std::string_view s, std::size_t i, std::size_t len)
{
    appendMapped<upper>(out, s, i, len);
}

void appendLower(std::string &out, std::string_view s, std::size_t i, std::size_t len)
{
    appendMapped<lower>(out, s, i, len);
}

} // namespace casemap
