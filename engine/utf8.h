#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A character is a valid UTF-8 sequence, or a single byte that starts none.
namespace utf8 {

// Length of the valid UTF-8 sequence that starts at s[i], or 0 when s[i] starts none
// (a stray continuation byte, an overlong form, a surrogate, a cut-off sequence).
inline std::size_t sequenceLength(std::string_view s, std::size_t i)
{
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80)
        return 1;
    std::size_t len;
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0)
            lo = 0xA0;
        if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0)
            lo = 0x90;
        if (c == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    if (i + len > s.size() || b(i + 1) < lo || b(i + 1) > hi)
        return 0;
    for (std::size_t k = 2; k < len; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF)
            return 0;
    return len;
}

// Bytes of the character at s[i]: a byte that starts no sequence is a character of its own.
inline std::size_t charLength(std::string_view s, std::size_t i)
{
    const std::size_t n = sequenceLength(s, i);
    return n ? n : 1;
}

// Start of the character that ends just before s[end] (end > 0 and on a character boundary).
std::size_t previousCharStart(std::string_view s, std::size_t end);

// Code point of the valid sequence s[i, i + len) (len from sequenceLength, not 0).
char32_t decode(std::string_view s, std::size_t i, std::size_t len);

void appendCodePoint(std::string &out, char32_t cp);

// ID3v1 text is Latin-1: every byte is the code point of the same value.
void appendLatin1(std::string &out, std::string_view latin1);

} // namespace utf8
