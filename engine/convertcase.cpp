#include "engine/convertcase.h"

#include "engine/casemap.h"
#include "engine/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool asciiLetter(unsigned char c)
{
    return static_cast<unsigned>((c | 32) - 'a') < 26;
}

template <int mode> char32_t mapped(char32_t c, bool first, bool wordStart, bool letter)
{
    if constexpr (mode == caseInvert) {
        if (!letter)
            return c;
        const char32_t r = casemap::lower(c);
        return r != c ? r : casemap::upper(c);
    } else if constexpr (mode == caseAllLower) {
        return casemap::lower(c);
    } else if constexpr (mode == caseAllUpper) {
        return casemap::upper(c);
    } else if constexpr (mode == caseFirstUpper) {
        return first ? casemap::upper(c) : c;
    } else if constexpr (mode == caseFirstUpperRestLower) {
        return first ? casemap::upper(casemap::lower(c)) : casemap::lower(c);
    } else if constexpr (mode == caseWordsUpper) {
        return wordStart ? casemap::upper(c) : c;
    } else {
        return wordStart ? casemap::upper(c) : casemap::lower(c);
    }
}

// Branch-free, since letters and other characters alternate unpredictably in names.
template <int mode> unsigned char mappedAscii(unsigned char c, bool first, bool wordStart)
{
    const unsigned isLower = static_cast<unsigned>(c - 'a') < 26;
    const unsigned isUpper = static_cast<unsigned>(c - 'A') < 26;
    const unsigned start =
        mode == caseFirstUpper || mode == caseFirstUpperRestLower ? first : wordStart;
    unsigned r = c;
    if constexpr (mode == caseInvert)
        r ^= 32 * (isLower | isUpper);
    else if constexpr (mode == caseAllLower)
        r += 32 * isUpper;
    else if constexpr (mode == caseAllUpper)
        r -= 32 * isLower;
    else if constexpr (mode == caseFirstUpper || mode == caseWordsUpper)
        r -= 32 * (isLower & start);
    else
        r = r - 32 * (isLower & start) + 32 * (isUpper & (start ^ 1));
    return static_cast<unsigned char>(r);
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool eightAtOnce = true;
#else
constexpr bool eightAtOnce = false;
#endif

constexpr std::uint64_t ones = 0x0101010101010101u;
constexpr std::uint64_t high = ones * 0x80;

// High bit of every byte that is at least c, for eight ASCII bytes.
std::uint64_t atLeast(std::uint64_t w, unsigned char c)
{
    return (w + ones * (0x80 - c)) & high;
}

// Eight ASCII characters at once; byte k of w is text[i + k]. Adding or taking 0x20 keeps
// every byte inside its own range, so no carry crosses to the next one.
template <int mode> std::uint64_t convertEight(std::uint64_t w, bool &previousJoins)
{
    const std::uint64_t lower = atLeast(w, 'a') & ~atLeast(w, 'z' + 1);
    const std::uint64_t upper = atLeast(w, 'A') & ~atLeast(w, 'Z' + 1);
    if constexpr (mode == caseInvert)
        return w ^ ((lower | upper) >> 2);
    else if constexpr (mode == caseAllLower || mode == caseFirstUpperRestLower)
        return w + (upper >> 2);
    else if constexpr (mode == caseAllUpper)
        return w - (lower >> 2);
    else if constexpr (mode == caseFirstUpper)
        return w;
    const std::uint64_t y = w ^ (ones * '.');
    const std::uint64_t dot = ~(((y & ~high) + ~high) | y) & high;
    const std::uint64_t joins = lower | upper | dot;
    const std::uint64_t start = ~((joins << 8) | (previousJoins ? 0x80u : 0u)) & high;
    previousJoins = joins >> 63;
    if constexpr (mode == caseWordsUpper)
        return w - ((lower & start) >> 2);
    else
        return w - ((lower & start) >> 2) + ((upper & ~start) >> 2);
}

#if defined(__SSE2__)
// Sixteen ASCII characters at once, the same way. The case bit is 0x20, so changing case is
// flipping it.
template <int mode> __m128i convertSixteen(__m128i v, bool &previousJoins)
{
    const auto between = [&](char lo, char hi) {
        return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(char(lo - 1))),
                             _mm_cmplt_epi8(v, _mm_set1_epi8(char(hi + 1))));
    };
    const __m128i caseBit = _mm_set1_epi8(0x20);
    const __m128i lower = between('a', 'z');
    const __m128i upper = between('A', 'Z');
    const auto flip = [&](__m128i where) {
        return _mm_xor_si128(v, _mm_and_si128(where, caseBit));
    };
    if constexpr (mode == caseInvert)
        return flip(_mm_or_si128(lower, upper));
    else if constexpr (mode == caseAllLower || mode == caseFirstUpperRestLower)
        return flip(upper);
    else if constexpr (mode == caseAllUpper)
        return flip(lower);
    else if constexpr (mode == caseFirstUpper)
        return v;
    const __m128i joins =
        _mm_or_si128(_mm_or_si128(lower, upper), _mm_cmpeq_epi8(v, _mm_set1_epi8('.')));
    const __m128i before =
        _mm_or_si128(_mm_slli_si128(joins, 1), _mm_cvtsi32_si128(previousJoins ? 0xFF : 0));
    previousJoins = (_mm_movemask_epi8(joins) >> 15) & 1;
    // before is all ones where the character is no word start.
    if constexpr (mode == caseWordsUpper)
        return flip(_mm_andnot_si128(before, lower));
    else
        return flip(_mm_or_si128(_mm_andnot_si128(before, lower), _mm_and_si128(before, upper)));
}
#endif

// The mapping of a character of two bytes after the first one, from its table entry.
template <int mode> char32_t mappedEntry(char32_t c, const casemap::CaseEntry &e, bool wordStart)
{
    if constexpr (mode == caseInvert)
        return !e.letter ? c : e.lower != c ? e.lower : e.upper;
    else if constexpr (mode == caseAllLower || mode == caseFirstUpperRestLower)
        return e.lower;
    else if constexpr (mode == caseAllUpper)
        return e.upper;
    else if constexpr (mode == caseFirstUpper)
        return c;
    else if constexpr (mode == caseWordsUpper)
        return wordStart ? e.upper : c;
    else
        return wordStart ? e.upper : e.lower;
}

// Converts a copy of text in place; false when a mapping would change a byte length.
template <int mode> bool convertInPlace(std::string_view text, std::string &out)
{
    out.assign(text);
    char *p = out.data();
    const casemap::CaseEntry *const table = casemap::twoByteTable();
    bool previousJoins = false; // the character before is a letter or "."
    for (std::size_t i = 0; i < text.size();) {
        // The first character of the "first" modes is the one case the fast steps skip.
        const bool anyPosition =
            i != 0 || (mode != caseFirstUpper && mode != caseFirstUpperRestLower);
#if defined(__SSE2__)
        if (anyPosition && i + 16 <= text.size()) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.data() + i));
            if (_mm_movemask_epi8(v) == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(p + i),
                                 convertSixteen<mode>(v, previousJoins));
                i += 16;
                continue;
            }
        }
#endif
        if (eightAtOnce && anyPosition) {
            // A shorter tail is padded with zero bytes, which change nothing before them.
            // Loads and stores keep a fixed width: a short memcpy stalls the wide load after it.
            const std::size_t count = std::min<std::size_t>(8, text.size() - i);
            std::uint64_t w = 0;
            if (count == 8) {
                std::memcpy(&w, text.data() + i, 8);
            } else if (text.size() >= 8) {
                std::memcpy(&w, text.data() + text.size() - 8, 8);
                w >>= 8 * (8 - count);
            } else {
                for (std::size_t k = 0; k < count; ++k)
                    w |= std::uint64_t(static_cast<unsigned char>(text[i + k])) << (8 * k);
            }
            // Only the ASCII bytes before the first other one.
            const std::uint64_t wide = w & high;
            const std::size_t ascii = wide ? std::size_t(__builtin_ctzll(wide)) / 8 : count;
            if (ascii > 0) {
                const std::uint64_t mask =
                    ascii == 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * ascii)) - 1;
                const std::uint64_t converted = convertEight<mode>(w & mask, previousJoins);
                if (count == 8) {
                    const std::uint64_t merged = (converted & mask) | (w & ~mask);
                    std::memcpy(p + i, &merged, 8);
                } else {
                    for (std::size_t k = 0; k < ascii; ++k)
                        p[i + k] = static_cast<char>(converted >> (8 * k));
                }
                i += ascii;
                // convertEight saw a zero byte last; the real one is the last ASCII byte.
                if (ascii < 8)
                    previousJoins = asciiLetter(text[i - 1]) | (text[i - 1] == '.');
                continue;
            }
        }
        const auto b = static_cast<unsigned char>(text[i]);
        const bool wordStart = !previousJoins;
        if (b < 0x80) {
            p[i] = static_cast<char>(mappedAscii<mode>(b, i == 0, wordStart));
            previousJoins = asciiLetter(b) | (b == '.');
            ++i;
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF && i + 1 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80 &&
            (i != 0 || (mode != caseFirstUpper && mode != caseFirstUpperRestLower))) {
            const char32_t c = char32_t(b & 0x1F) << 6 | (text[i + 1] & 0x3F);
            const casemap::CaseEntry &e = table[c];
            const char32_t r = mappedEntry<mode>(c, e, wordStart);
            if (r != c) {
                if (r < 0x80 || r >= casemap::twoByteLimit)
                    return false;
                p[i] = static_cast<char>(0xC0 | r >> 6);
                p[i + 1] = static_cast<char>(0x80 | (r & 0x3F));
            }
            previousJoins = e.letter;
            i += 2;
            continue;
        }
        const std::size_t len = utf8::sequenceLength(text, i);
        if (len == 0) { // a stray byte: no letter, kept as it is
            previousJoins = false;
            ++i;
            continue;
        }
        const char32_t c = utf8::decode(text, i, len);
        const bool letter = casemap::isLetter(c);
        const char32_t r = mapped<mode>(c, i == 0, wordStart, letter);
        if (r != c) {
            char encoded[4];
            if (utf8::encode(r, encoded) != len)
                return false;
            std::copy(encoded, encoded + len, p + i);
        }
        previousJoins = letter;
        i += len;
    }
    return true;
}

// Appends character by character: serves texts in which a mapping changes a byte length.
template <int mode> void convertByAppending(std::string_view text, std::string &out)
{
    out.clear();
    bool previousJoins = false;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = utf8::sequenceLength(text, i);
        if (len == 0) {
            out += text[i];
            previousJoins = false;
            ++i;
            continue;
        }
        const char32_t c = utf8::decode(text, i, len);
        const bool letter = casemap::isLetter(c);
        const char32_t r = mapped<mode>(c, i == 0, !previousJoins, letter);
        if (r == c)
            out.append(text.data() + i, len);
        else
            utf8::appendCodePoint(out, r);
        previousJoins = letter || c == '.';
        i += len;
    }
}

template <int mode> void convert(std::string_view text, std::string &out)
{
    if (!convertInPlace<mode>(text, out))
        convertByAppending<mode>(text, out);
}

} // namespace

void convertCase(std::string_view text, int mode, std::string &out)
{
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
