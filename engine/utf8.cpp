/*
 * Steps back over, decodes and writes UTF-8 characters. Validity is settled in one place, the
 * header's sequenceLength: previousCharStart asks it whether a lead byte's sequence ends where the
 * caller stands, and decode takes the length it gave. decode and appendCodePoint check nothing
 * themselves.
 */
#include "engine/utf8.h"

namespace utf8 {

std::size_t previousCharStart(std::string_view s, std::size_t end)
{
    // Only continuation bytes follow a lead byte, and every other byte starts a character, so
    // the first non-continuation byte going back either leads a sequence that ends here or
    // the last byte stands alone.
    const std::size_t lowest = end >= 4 ? end - 4 : 0;
    // end must be above 0, or end - 1 wraps. For bytes 61 C3 A9 and end 3, k stops at C3, whose
    // length 2 equals 3 - 1, so the result is 1.
    for (std::size_t k = end - 1;; --k) {
        const auto c = static_cast<unsigned char>(s[k]);
        if ((c & 0xC0) != 0x80)
            return sequenceLength(s, k) == end - k ? k : end - 1;
        // A sequence has at most three continuation bytes. The stop also keeps k from wrapping
        // below 0.
        if (k == lowest)
            return end - 1;
    }
}

char32_t decode(std::string_view s, std::size_t i, std::size_t len)
{
    const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k])); };
    switch (len) {
    case 1:
        return b(0);
    case 2:
        return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    case 3:
        return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    default:
        return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    }
}

void appendCodePoint(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // U+00E9 gives C3 (0xC0 | 3) and A9 (0x80 | 0x29).
        const char b[] = {static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(b, 2);
    } else if (cp < 0x10000) {
        const char b[] = {static_cast<char>(0xE0 | cp >> 12),
                          static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
                          static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(b, 3);
    } else {
        const char b[] = {static_cast<char>(0xF0 | cp >> 18),
                          static_cast<char>(0x80 | (cp >> 12 & 0x3F)),
                          static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
                          static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(b, 4);
    }
}

void appendLatin1(std::string &out, std::string_view latin1)
{
    // The cast keeps a signed char from turning 0xE9 into a huge code point.
    for (const char c : latin1)
        appendCodePoint(out, static_cast<unsigned char>(c));
}

} // namespace utf8
