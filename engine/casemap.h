#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Simple one-to-one Unicode case mapping (é <-> É; ß has no single upper-case letter and stays).
// Fixed tables, so results never depend on the process locale.
namespace casemap {

char32_t upper(char32_t c);
char32_t lower(char32_t c);
// Letters and combining marks; ASCII letters are A to Z and a to z only.
bool isLetter(char32_t c);

// Append the character s[i, i + len) (len from utf8::charLength) changed in case. A byte that
// starts no valid sequence is no letter and is appended unchanged.
void appendUpper(std::string &out, std::string_view s, std::size_t i, std::size_t len);
void appendLower(std::string &out, std::string_view s, std::size_t i, std::size_t len);

} // namespace casemap
