/*
 * Compiles a pattern and a replacement once, then rewrites names with them. The constructor runs
 * compile() and, if that succeeds, parseReplacement(), which turns the replacement into a list of
 * parts: literal bytes, group references and case switches. apply() walks the matches, copying the
 * text between them and letting appendReplacement() play the parts back against the offsets PCRE2
 * left in matchData_. Refusals and failed matches alike end up in problem_, so ok() must hold
 * before apply() is called.
 */
#include "engine/regexreplace.h"

#include "engine/casemap.h"
#include "engine/pcre2error.h"
#include "engine/utf8.h"

#include <pcre2.h>

#include <new>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Appends text changed by the case state: a pending one-character change first, then the
// running one. Invalid bytes are no letters and pass unchanged.
template <typename Case>
void appendCased(std::string &out, std::string_view text, Case &running, Case &next)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = utf8::charLength(text, i);
        Case change = running;
        if (next != Case::none) {
            change = next;
            next = Case::none;
        }
        if (change == Case::upper)
            casemap::appendUpper(out, text, i, len);
        else if (change == Case::lower)
            casemap::appendLower(out, text, i, len);
        else
            out.append(text.data() + i, len);
        i += len;
    }
}

} // namespace

RegexReplace::RegexReplace(std::string_view pattern, std::string_view replacement,
                           std::string_view flags, const PatternLimits &limits)
{
    // The order matters: parsing the replacement checks group numbers against groups_ and looks
    // names up in code_, both set by compile().
    if (compile(pattern, flags, limits))
        parseReplacement(replacement);
}

RegexReplace::~RegexReplace()
{
    // The PCRE2 free functions accept null, which these still are when the flags or pattern were
    // refused.
    pcre2_match_context_free(context_);
    pcre2_match_data_free(matchData_);
    pcre2_code_free(code_);
}

void RegexReplace::refuse(ControlStringProblem::Kind kind, std::size_t offset, std::string message)
{
    // The offset counts within whichever string is being refused: flags, pattern or replacement. A
    // later refusal overwrites an earlier one.
    problem_.kind = kind;
    problem_.offset = offset;
    problem_.message = std::move(message);
}

bool RegexReplace::compile(std::string_view pattern, std::string_view flags,
                           const PatternLimits &limits)
{
    std::uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    for (std::size_t i = 0; i < flags.size(); ++i) {
        switch (flags[i]) {
        case 'i':
            options |= PCRE2_CASELESS;
            break;
        case 'x':
            options |= PCRE2_EXTENDED;
            break;
        case '1':
            firstOnly_ = true;
            break;
        default:
            refuse(ControlStringProblem::Kind::BadFlag, i);
            return false;
        }
    }
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                          &error, &offset, nullptr);
    if (!code_) {
        refuse(ControlStringProblem::Kind::BadPattern, offset, pcre2ErrorText(error));
        return false;
    }
    // Where JIT code cannot be made the interpreter matches the same way, within the same
    // limits, only slower.
    if (limits.jit)
        pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
    pcre2_pattern_info(code_, PCRE2_INFO_CAPTURECOUNT, &groups_);
    matchData_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    context_ = pcre2_match_context_create(nullptr);
    if (!matchData_ || !context_)
        throw std::bad_alloc();
    // Running into these limits makes pcre2_match() return an error, which apply() reports as
    // TooCostly.
    pcre2_set_match_limit(context_, limits.match);
    pcre2_set_depth_limit(context_, limits.depth);
    return true;
}

bool RegexReplace::addGroup(std::uint32_t group, std::size_t offset)
{
    // groups_ counts the capturing groups without group 0, the whole match, so equality is
    // allowed: with two groups \2 passes and \3 is refused.
    if (group > groups_) {
        refuse(ControlStringProblem::Kind::NoSuchGroup, offset);
        return false;
    }
    Part part;
    part.kind = Part::groupText;
    part.group = group;
    parts_.push_back(std::move(part));
    return true;
}

bool RegexReplace::parseReplacement(std::string_view r)
{
    // Neighbouring literal bytes gather in one part, so "a\$b" gives the single text "a$b".
    const auto literal = [&](char c) {
        if (parts_.empty() || parts_.back().kind != Part::text)
            parts_.emplace_back();
        parts_.back().bytes += c;
    };
    // One case switch anywhere sends the whole replacement through the slower, case-aware path.
    const auto marker = [&](Part::Kind kind) {
        Part part;
        part.kind = kind;
        parts_.push_back(std::move(part));
        plainReplacement_ = false;
    };
    for (std::size_t i = 0; i < r.size(); ++i) {
        const char c = r[i];
        if (c != '\\' && c != '$') {
            literal(c);
            continue;
        }
        // Kept because i moves on: problems are reported at the backslash or dollar sign that
        // began the escape.
        const std::size_t at = i;
        if (i + 1 >= r.size()) {
            refuse(ControlStringProblem::Kind::BadEscape, at);
            return false;
        }
        const char e = r[++i];
        // Only one digit is taken, so "\12" means group 1 followed by a literal "2"; group 12
        // needs "${12}".
        if (isDigit(e)) {
            if (!addGroup(std::uint32_t(e - '0'), at))
                return false;
            continue;
        }
        if (c == '$') {
            if (e != '{') {
                refuse(ControlStringProblem::Kind::BadEscape, at);
                return false;
            }
            const std::size_t close = r.find('}', i + 1);
            if (close == std::string_view::npos || close == i + 1) {
                refuse(ControlStringProblem::Kind::BadEscape, at);
                return false;
            }
            const std::string name(r.substr(i + 1, close - i - 1));
            i = close;
            // Five digits at most keep std::stoi() within int. Anything longer or not all digits
            // is looked up as a group name, and an unknown name comes back negative.
            bool number = name.size() <= 5;
            for (const char d : name)
                number = number && isDigit(d);
            const int group = number ? std::stoi(name)
                                     : pcre2_substring_number_from_name(
                                           code_, reinterpret_cast<PCRE2_SPTR>(name.c_str()));
            if (group < 0 || !addGroup(std::uint32_t(group), at)) {
                refuse(ControlStringProblem::Kind::NoSuchGroup, at);
                return false;
            }
            continue;
        }
        // Only a backslash gets this far; every form of "$" was dealt with above.
        switch (e) {
        case '\\':
        case '$':
            literal(e);
            break;
        case 'U':
            marker(Part::upperOn);
            break;
        case 'L':
            marker(Part::lowerOn);
            break;
        case 'E':
            marker(Part::caseOff);
            break;
        case 'u':
            marker(Part::upperNext);
            break;
        case 'l':
            marker(Part::lowerNext);
            break;
        default:
            refuse(ControlStringProblem::Kind::BadEscape, at);
            return false;
        }
    }
    return true;
}

void RegexReplace::appendReplacement(std::string_view name, std::string &out) const
{
    // These are the offsets of the latest match, so this must run before pcre2_match() is called
    // again on matchData_.
    const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(matchData_);
    const auto groupText = [&](std::uint32_t g) -> std::string_view {
        // Offsets come in pairs per group. For "(\d+)_(.*)" on "01_intro" they are 0,8 then 0,2
        // then 3,8, so group 2 is "intro".
        const PCRE2_SIZE from = ovector[2 * g], to = ovector[2 * g + 1];
        // A group that took no part in the match is empty.
        if (from == PCRE2_UNSET || to < from)
            return {};
        return name.substr(from, to - from);
    };
    if (plainReplacement_) {
        for (const Part &part : parts_)
            out.append(part.kind == Part::text ? std::string_view(part.bytes)
                                               : groupText(part.group));
        return;
    }
    // The case state starts afresh for each match, so a \U without \E does not reach into the next
    // replacement.
    Case running = Case::none, next = Case::none;
    for (const Part &part : parts_) {
        switch (part.kind) {
        case Part::text:
            appendCased(out, part.bytes, running, next);
            break;
        case Part::groupText:
            appendCased(out, groupText(part.group), running, next);
            break;
        case Part::upperOn:
            running = Case::upper;
            break;
        case Part::lowerOn:
            running = Case::lower;
            break;
        case Part::caseOff:
            running = Case::none;
            break;
        case Part::upperNext:
            next = Case::upper;
            break;
        case Part::lowerNext:
            next = Case::lower;
            break;
        }
    }
}

RegexReplace::Result RegexReplace::apply(std::string_view name, std::string &out)
{
    // name must not be a view into out, which is emptied before name is read.
    out.clear();
    const auto subject = reinterpret_cast<PCRE2_SPTR>(name.data());
    const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(matchData_);
    // copied marks how much of name is already accounted for in out, offset where the next search
    // starts. They part after empty matches: "x*" replaced by "-" in "ab" matches at 0, finds
    // nothing more there, steps to 1 and later to 2, giving "-a-b-".
    std::size_t copied = 0, offset = 0;
    std::uint32_t options = 0;
    while (offset <= name.size()) {
        const int rc =
            pcre2_match(code_, subject, name.size(), offset, options, matchData_, context_);
        if (rc == PCRE2_ERROR_NOMATCH) {
            // After an empty match, the same place gave no other: step one character on.
            if (options == 0 || offset >= name.size())
                break;
            // A whole character is skipped, since a search must not start inside a UTF-8 sequence.
            // The skipped text is not lost: copied stays behind, and a later append picks it up.
            offset += utf8::charLength(name, offset);
            options = 0;
            continue;
        }
        if (rc < 0) {
            const bool costly = rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT ||
                                rc == PCRE2_ERROR_HEAPLIMIT || rc == PCRE2_ERROR_JIT_STACKLIMIT ||
                                rc == PCRE2_ERROR_NOMEMORY;
            refuse(costly ? ControlStringProblem::Kind::TooCostly
                          : ControlStringProblem::Kind::MatchFailed,
                   0, costly ? std::string() : pcre2ErrorText(rc));
            // On failure out holds only what was built so far and ok() turns false, so callers
            // must go by the result before using out.
            problem_.name.assign(name);
            return Result::Failed;
        }
        const PCRE2_SIZE start = ovector[0], end = ovector[1];
        if (start < copied || end < start || end > name.size()) {
            // \K can move a match's start; such a match replaces nothing it cannot.
            refuse(ControlStringProblem::Kind::MatchFailed, 0, "match outside the name");
            problem_.name.assign(name);
            return Result::Failed;
        }
        out.append(name.data() + copied, start - copied);
        appendReplacement(name, out);
        copied = end;
        if (firstOnly_)
            break;
        // An empty match may not be found at the same place again.
        options = start == end ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
        offset = end;
    }
    // Adds the tail after the last match; with no match at all this is the whole name, unchanged.
    out.append(name.data() + copied, name.size() - copied);
    return Result::Done;
}
