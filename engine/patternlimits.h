#pragma once

#include <cstdint>

// How much one regular-expression match may cost, for the filter and the replace command alike.
// Measured with bench/filterlimits.cpp on names of up to 255 bytes: ordinary patterns need a
// match limit of at most 8 255 with JIT code and 699 138 in the interpreter (.*a.*b.*c on "c"
// then "ab" 127 times; all others below 1 000), and a depth of at most 258. Nested quantifiers
// such as (a+)+$ reach any limit; at these they give up after a few milliseconds (JIT) or a few
// tens (interpreter) instead of PCRE2's 40 or more.
struct PatternLimits {
    std::uint32_t match = 1000000; // backtracking steps (PCRE2's match limit)
    std::uint32_t depth = 10000;   // nested backtracking points; JIT code has none
    bool jit = true;               // false: always the interpreter, as without JIT support
};
