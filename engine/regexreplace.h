#pragma once

#include "engine/controlstringproblem.h"
#include "engine/patternlimits.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;
struct pcre2_real_match_context_8;
struct pcre2_real_match_data_8;

// The replace command's pattern and replacement, compiled once: PCRE2 in UTF mode, where bytes
// that are not UTF-8 match no character but do not stop the rest of the name from matching.
// The replacement takes \0-\9, $0-$9, ${name} or ${12}, \\ and \$, and case changes through
// the engine's own case rules: \U...\E, \L...\E, \u and \l for the next character.
//
//   "(\d+)_(.*)" -> "\2 \1"      "01_intro"   -> "intro 01"
//   "(\w+)"      -> "\u\L$1"     "HELLO wOrLD" -> "Hello World"
//   "o" with flag "1"            "foo"        -> "fo" with only the first match replaced
class RegexReplace {
public:
    enum class Result { Done, Failed };

    // Flags: "i" caseless, "1" only the first match, "x" extended. problem() says why when the
    // pattern, replacement or flags are refused.
    RegexReplace(std::string_view pattern, std::string_view replacement, std::string_view flags,
                 const PatternLimits &limits = {});
    ~RegexReplace();
    RegexReplace(const RegexReplace &) = delete;
    RegexReplace &operator=(const RegexReplace &) = delete;

    bool ok() const { return problem_.kind == ControlStringProblem::Kind::None; }
    const ControlStringProblem &problem() const { return problem_; }

    // name with the matches replaced into out. Failed when matching gave up (problem() then
    // says why, naming the name).
    Result apply(std::string_view name, std::string &out);

private:
    struct Part {
        enum Kind : std::uint8_t {
            text,
            groupText,
            upperOn,
            lowerOn,
            caseOff,
            upperNext,
            lowerNext
        };
        Kind kind = text;
        std::uint32_t group = 0;
        std::string bytes;
    };
    enum class Case : std::uint8_t { none, upper, lower };

    bool compile(std::string_view pattern, std::string_view flags, const PatternLimits &limits);
    bool parseReplacement(std::string_view replacement);
    bool addGroup(std::uint32_t group, std::size_t offset);
    void refuse(ControlStringProblem::Kind kind, std::size_t offset, std::string message = {});
    void appendReplacement(std::string_view name, std::string &out) const;

    pcre2_real_code_8 *code_ = nullptr;
    pcre2_real_match_data_8 *matchData_ = nullptr;
    pcre2_real_match_context_8 *context_ = nullptr;
    bool firstOnly_ = false;
    bool plainReplacement_ = true; // no case change: parts are copied as they are
    std::uint32_t groups_ = 0;
    std::vector<Part> parts_;
    ControlStringProblem problem_;
};
