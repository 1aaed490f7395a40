/*
 * Compiles one PCRE2 pattern and matches names against it, singly or as a list. The constructor
 * leaves its outcome in status_, and match answers No unless that is Ok. Both filter overloads end
 * in the same loop, which calls match per name and gives up the whole list at the first costly
 * name or once the deadline has passed. Matches write into the one matchData_, so calls on the
 * same object must not overlap.
 */
#include "workflow/core/namepattern.h"

#include "engine/pcre2error.h"

#include <pcre2.h>

namespace {

// Names between two looks at the clock: one look costs about as much as a cheap match.
constexpr size_t namesPerClockLook = 16;

} // namespace

NamePattern::NamePattern(std::string_view pattern, const NamePatternLimits &limits)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                          PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
    if (!code_) {
        status_ = Status::CompileError;
        message_ = pcre2ErrorText(error);
        offset_ = offset;
        return;
    }
    // Without JIT support the interpreter matches the same way, only slower.
    if (limits.jit) {
        const int jit = pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
        // A PCRE2 library built without JIT returns BADOPTION, which leaves status_ at Ok.
        if (jit != 0 && jit != PCRE2_ERROR_JIT_BADOPTION) {
            status_ = Status::JitError;
            message_ = pcre2ErrorText(jit);
            return;
        }
    }
    matchData_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    context_ = pcre2_match_context_create(nullptr);
    // Running out of memory is reported as JitError as well; whatever was created stays for the
    // destructor to free.
    if (!matchData_ || !context_) {
        status_ = Status::JitError;
        message_ = pcre2ErrorText(PCRE2_ERROR_NOMEMORY);
        return;
    }
    pcre2_set_match_limit(context_, limits.match);
    pcre2_set_depth_limit(context_, limits.depth);
}

NamePattern::~NamePattern()
{
    // PCRE2's free functions accept null, which these members still are when the constructor
    // returned early.
    pcre2_match_context_free(context_);
    pcre2_match_data_free(matchData_);
    pcre2_code_free(code_);
}

NamePattern::Match NamePattern::match(std::string_view name)
{
    if (status_ != Status::Ok)
        return Match::No;
    const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(name.data()), name.size(), 0, 0,
                               matchData_, context_);
    // A match gives one more than the highest group set; failures, a plain miss included, are
    // negative.
    if (rc >= 0)
        return Match::Yes;
    switch (rc) {
    case PCRE2_ERROR_MATCHLIMIT:
    case PCRE2_ERROR_DEPTHLIMIT:
    case PCRE2_ERROR_HEAPLIMIT:
    case PCRE2_ERROR_JIT_STACKLIMIT:
    case PCRE2_ERROR_NOMEMORY:
        return Match::TooCostly;
    default:
        return Match::No;
    }
}

NamePattern::Filtered NamePattern::filter(const std::vector<std::string> &names,
                                          std::chrono::steady_clock::duration timeLimit)
{
    return filter(
        names.size(), [&names](std::size_t i) { return std::string_view(names[i]); }, timeLimit);
}

NamePattern::Filtered NamePattern::filter(std::size_t count,
                                          const std::function<std::string_view(std::size_t)> &name,
                                          std::chrono::steady_clock::duration timeLimit)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + timeLimit;
    Filtered result;
    result.mask.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        const Match m = match(name(i));
        // With 40 names the clock is read after indexes 15 and 31, and a list under 16 names never
        // reads it. A costly match skips the look, so timeRanOut stays false for it.
        const bool late =
            m != Match::TooCostly && (i + 1) % namesPerClockLook == 0 && Clock::now() >= deadline;
        if (m == Match::TooCostly || late) {
            result.tooCostly = true;
            result.timeRanOut = late;
            result.costlyName = i;
            result.mask.clear();
            return result;
        }
        result.mask[i] = m == Match::Yes ? 1 : 0;
    }
    return result;
}
