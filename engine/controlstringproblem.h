#pragma once

#include <cstddef>
#include <string>

// Why a loaded control string was refused, where the engine knows more than "malformed". The
// front ends turn it into their message; the engine itself reports nothing.
struct ControlStringProblem {
    enum class Kind {
        None,          // no reason beyond the control string's form
        BadPattern,    // the pattern does not compile: message, offset in the pattern
        NoSuchGroup,   // the replacement names a group the pattern lacks: offset in it
        BadEscape,     // the replacement holds a "\" or "$" that means nothing: offset in it
        BadFlag,       // a flag other than i, 1 and x: offset in the flags
        TooCostly,     // matching gave up at the match or depth limit on name
        MatchFailed,   // PCRE2 refused to match for another reason: message
        BadDateFormat, // a date format holds a "%" of no supported code: offset in the format
    };
    Kind kind = Kind::None;
    std::string message;
    std::size_t offset = 0;
    std::string name;
};
