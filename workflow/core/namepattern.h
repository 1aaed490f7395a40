#pragma once

#include "engine/patternlimits.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;
struct pcre2_real_match_context_8;
struct pcre2_real_match_data_8;

using NamePatternLimits = PatternLimits;

// A grep-like pattern over file names: PCRE2, case-sensitive, found anywhere in the name.
// UTF-8 names are matched character by character; bytes that are not UTF-8 match no
// character but do not stop the rest of the name from matching.
//
//   "txt" matches a.txt and txt-notes, not A.TXT;  "^a" matches abc, not ba;  "" matches all.
//   "(a+)+$" on "aaa...aaab" gives up at the match limit: TooCostly, neither match nor miss.
class NamePattern {
public:
    enum class Status {
        Ok,
        CompileError, // errorMessage() and errorOffset() say why and where
        JitError,     // the JIT compiler failed for a reason other than being unavailable
    };
    enum class Match { No, Yes, TooCostly };

    // The whole filter stops after this long, however cheap each single match stays.
    static constexpr std::chrono::milliseconds defaultFilterTime{2000};

    struct Filtered {
        bool tooCostly = false;
        // One flag per name; empty when tooCostly.
        std::vector<char> mask;
        // When tooCostly: the name that hit a limit, or the one matched when time ran out.
        std::size_t costlyName = 0;
        bool timeRanOut = false;
    };

    explicit NamePattern(std::string_view pattern, const NamePatternLimits &limits = {});
    ~NamePattern();
    NamePattern(const NamePattern &) = delete;
    NamePattern &operator=(const NamePattern &) = delete;

    Status status() const { return status_; }
    // PCRE2's own text for the failure.
    const std::string &errorMessage() const { return message_; }
    // Where in the pattern compiling failed, in code units.
    std::size_t errorOffset() const { return offset_; }

    // No unless the pattern compiled.
    Match match(std::string_view name);
    // Matches every name in order and ends at the first one that is too costly, or once
    // timeLimit has passed; the mask is then left empty.
    Filtered filter(const std::vector<std::string> &names,
                    std::chrono::steady_clock::duration timeLimit = defaultFilterTime);
    // The same over count names that name(i) gives, for lists kept in other forms.
    Filtered filter(std::size_t count, const std::function<std::string_view(std::size_t)> &name,
                    std::chrono::steady_clock::duration timeLimit = defaultFilterTime);

private:
    pcre2_real_code_8 *code_ = nullptr;
    pcre2_real_match_data_8 *matchData_ = nullptr;
    pcre2_real_match_context_8 *context_ = nullptr;
    Status status_ = Status::Ok;
    std::string message_;
    std::size_t offset_ = 0;
};
