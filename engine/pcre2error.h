#pragma once

#include <string>

// PCRE2's own English text for an error code, of any length.
std::string pcre2ErrorText(int code);
