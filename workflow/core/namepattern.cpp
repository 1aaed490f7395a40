#include "workflow/core/namepattern.h"

#include <pcre2.h>

namespace {

std::string errorText(int code)
{
    std::string text(256, '\0');
    for (;;) {
        const int n = pcre2_get_error_message(
            code, reinterpret_cast<PCRE2_UCHAR *>(text.data()), text.size());
        if (n != PCRE2_ERROR_NOMEMORY) {
            text.resize(n < 0 ? 0 : size_t(n));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

} // namespace

NamePattern::NamePattern(std::string_view pattern)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                          PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
    if (!code_) {
        status_ = Status::CompileError;
        message_ = errorText(error);
        offset_ = offset;
        return;
    }
    // Without JIT support the interpreter matches the same way, only slower.
    const int jit = pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
    if (jit != 0 && jit != PCRE2_ERROR_JIT_BADOPTION) {
        status_ = Status::JitError;
        message_ = errorText(jit);
        return;
    }
    matchData_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    if (!matchData_) {
        status_ = Status::JitError;
        message_ = errorText(PCRE2_ERROR_NOMEMORY);
    }
}

NamePattern::~NamePattern()
{
    pcre2_match_data_free(matchData_);
    pcre2_code_free(code_);
}

bool NamePattern::matches(std::string_view name)
{
    if (status_ != Status::Ok)
        return false;
    // A negative result is no match or a matching error; either leaves the name unselected.
    return pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(name.data()), name.size(), 0, 0,
                       matchData_, nullptr) >= 0;
}

std::vector<char> NamePattern::matchMask(const std::vector<std::string> &names)
{
    std::vector<char> mask(names.size(), 0);
    for (size_t i = 0; i < names.size(); ++i)
        mask[i] = matches(names[i]) ? 1 : 0;
    return mask;
}
