#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

// A grep-like pattern over file names: PCRE2, case-sensitive, found anywhere in the name.
// UTF-8 names are matched character by character; bytes that are not UTF-8 match no
// character but do not stop the rest of the name from matching.
//
//   "txt" matches a.txt and txt-notes, not A.TXT;  "^a" matches abc, not ba;  "" matches all.
class NamePattern {
public:
    enum class Status {
        Ok,
        CompileError, // errorMessage() and errorOffset() say why and where
        JitError,     // the JIT compiler failed for a reason other than being unavailable
    };

    explicit NamePattern(std::string_view pattern);
    ~NamePattern();
    NamePattern(const NamePattern &) = delete;
    NamePattern &operator=(const NamePattern &) = delete;

    Status status() const { return status_; }
    // PCRE2's own text for the failure.
    const std::string &errorMessage() const { return message_; }
    // Where in the pattern compiling failed, in code units.
    std::size_t errorOffset() const { return offset_; }

    bool matches(std::string_view name);
    // One flag per name; all clear unless the pattern compiled.
    std::vector<char> matchMask(const std::vector<std::string> &names);

private:
    pcre2_real_code_8 *code_ = nullptr;
    pcre2_real_match_data_8 *matchData_ = nullptr;
    Status status_ = Status::Ok;
    std::string message_;
    std::size_t offset_ = 0;
};
