// Not a timing: finds how large PCRE2's match and depth limits must be for ordinary filter
// patterns on names of up to 255 bytes, and what the runaway patterns need, so that the
// defaults in NamePatternLimits sit between the two. Prints one row per pattern: the largest
// need over all test names, with JIT code and with the interpreter.
#include "workflow/core/namepattern.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Stands in for no limit on the side that is not being searched; it still fits 32 bits, whose
// maximum is 4294967295.
constexpr std::uint32_t unlimited = 4000000000u;

std::vector<std::string> testNames()
{
    std::vector<std::string> names;
    // Adds whole pieces only and stops before exceeding bytes: "foo" with 255 gives 85 pieces,
    // while "bar." with 251 gives 62 pieces or 248 bytes, leaving room for "mp3". The piece must
    // not be empty, or the loop would never end.
    const auto repeat = [](std::string_view piece, size_t bytes) {
        std::string s;
        while (s.size() + piece.size() <= bytes)
            s += piece;
        return s;
    };
    names.push_back(std::string(255, 'a'));
    // The last byte makes a pattern such as (a+)+$ fail only after it has consumed the run of a's,
    // which sends it back through the ways of dividing that run.
    names.push_back(std::string(254, 'a') + "b");
    names.push_back(std::string(255, '.'));
    names.push_back(std::string(255, '-'));
    names.push_back(std::string(255, ' '));
    names.push_back(std::string(255, '0'));
    names.push_back(std::string(255, '_'));
    names.push_back(repeat("ab", 255));
    names.push_back(repeat("a.", 255));
    names.push_back(repeat("a-", 255));
    names.push_back(repeat("a ", 255));
    names.push_back(repeat("foo", 255));
    names.push_back(repeat("bar.", 251) + "mp3");
    names.push_back(repeat("word ", 250) + "x.txt");
    names.push_back(repeat("12_", 255));
    names.push_back(repeat("\xc3\xa9", 255));     // 127 two-byte characters
    names.push_back(repeat("\xe6\x97\xa5", 255)); // 85 three-byte characters
    names.push_back(repeat("\xff", 255));         // not UTF-8 at all
    names.push_back(repeat("a\xe9", 255));        // Latin-1 mixed in
    names.push_back(repeat("The Band - Some Song (Live) [", 230) + "2001].mp3");
    // Ones that hold what a pattern looks for, in the wrong order or one piece short.
    names.push_back("c" + repeat("ab", 254));
    names.push_back(repeat("a", 254) + "!");
    names.push_back(repeat("a - ", 250) + "x.mp4");
    names.push_back(repeat("foo bar ", 248) + ".mp4");
    names.push_back("." + repeat("a", 253) + ".");
    names.push_back(repeat("ab ", 255));
    names.push_back(repeat("1_", 255));
    names.push_back(repeat("a1-", 255));
    names.push_back(repeat("A", 255));
    names.push_back(repeat("zba", 255));
    names.push_back(repeat("abc.mp3 ", 250) + "mp");
    names.push_back("d" + repeat("abc", 254));
    names.push_back("baz" + repeat("foo bar ", 252));
    names.push_back("IMG_20240101_120000.jpg");
    names.push_back("a.txt");
    // The empty name covers patterns that can match nothing at all, such as ^.*$.
    names.push_back("");
    return names;
}

// The largest limits needed over a list of names. The two numbers cover only names whose search
// succeeded, so they say little by themselves once unbounded is set.
struct Need {
    std::uint32_t match = 0, depth = 0;
    bool unbounded = false; // still too costly with the largest limits tried
};

// The limits go in through the constructor, so the pattern is built anew for each limit tried.
// That is slow but harmless, as nothing is timed here.
NamePattern::Match matchWith(const std::string &pattern, const std::string &name,
                             NamePatternLimits limits)
{
    NamePattern p(pattern, limits);
    return p.match(name);
}

// Smallest value of one limit at which the match gives an answer, the other limit unbounded.
std::uint32_t smallestLimit(const std::string &pattern, const std::string &name, bool jit,
                            bool depth)
{
    // Both Yes and No count as an answer; only running into a limit does not.
    const auto answers = [&](std::uint32_t value) {
        NamePatternLimits limits;
        limits.jit = jit;
        limits.match = depth ? unlimited : value;
        limits.depth = depth ? value : unlimited;
        return matchWith(pattern, name, limits) != NamePattern::Match::TooCostly;
    };
    // Bisection between 1 and 100000000, about 27 steps. It relies on a larger limit never turning
    // an answer back into TooCostly.
    std::uint32_t lo = 1, hi = 100000000;
    // Testing the upper end first establishes what the loop maintains: hi is always a value that
    // answers. Since the search starts at 1, a result of 0 is free to mean that nothing was found.
    if (!answers(hi))
        return 0; // beyond what is worth searching
    while (lo < hi) {
        // Rounding down keeps mid below hi, so the range shrinks at every step. With lo 1 and hi
        // 2, mid is 1, and either hi becomes 1 or lo becomes 2.
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (answers(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// Takes the maximum over the names, because a default limit has to suffice for the worst of them.
Need needOf(const std::string &pattern, const std::vector<std::string> &names, bool jit)
{
    Need need;
    for (const std::string &name : names) {
        const std::uint32_t m = smallestLimit(pattern, name, jit, false);
        // Without a match limit that answers, searching for a depth would be pointless for this
        // name. The other names are still examined.
        if (m == 0) {
            need.unbounded = true;
            continue;
        }
        // PCRE2's JIT code does not use the depth limit, so depth is searched for the interpreter
        // alone and stays 0 otherwise.
        need.match = std::max(need.match, m);
        if (!jit)
            need.depth = std::max(need.depth, smallestLimit(pattern, name, jit, true));
    }
    return need;
}

// Microseconds one match takes on name with the default limits, and its outcome.
double microsAtDefault(const std::string &pattern, const std::string &name, bool jit,
                       NamePattern::Match &outcome)
{
    NamePatternLimits limits;
    limits.jit = jit;
    // Built before the clock starts, so that compiling is not part of the result.
    NamePattern p(pattern, limits);
    const auto start = std::chrono::steady_clock::now();
    // Averaging over 20 matches evens out the clock's resolution for quick patterns. The outcome
    // kept is that of the last round.
    constexpr int rounds = 20;
    for (int i = 0; i < rounds; ++i)
        outcome = p.match(name);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
               .count() /
           rounds;
}

const char *outcomeText(NamePattern::Match m)
{
    switch (m) {
    case NamePattern::Match::Yes:
        return "match";
    case NamePattern::Match::No:
        return "no match";
    case NamePattern::Match::TooCostly:
        return "too costly";
    }
    // Reached only by a value outside the three cases above.
    return "";
}

} // namespace

int main()
{
    const std::vector<std::string> ordinary{
        "txt",
        "^[0-9]+_",
        "(foo|bar).*\\.mp3$",
        "\\.mp3$",
        "^(IMG|DSC)_\\d+\\.jpe?g$",
        "^.*$",
        "(.*)\\.(.*)",
        "^(.*) - (.*) - (.*)\\.mp3$",
        ".*a.*b.*c",
        "foo.*bar.*baz",
        ".*\\..*\\..*\\.",
        "\\d{4}-\\d{2}-\\d{2}",
        "^\\s+|\\s+$",
        "(?i)holiday",
        "\\b(the|a|an)\\b",
        "^[^.]+$",
        "(\\w+)\\s(\\w+)",
        "(a|b)*c",
        "(ab|a)*c",
        "([a-z]+[ ._-])*\\d",
        "(\\w+[ _-]?)*\\.mp3$",
        "^(.+)\\1$",
        "\\p{L}+\\d",
        "[[:upper:]]{2,}",
        "(?=.*a)(?=.*b)(?=.*z)",
    };
    // Patterns whose work grows steeply with the length of the name. A run of n a's can be divided
    // among the rounds of (a+)+ in 2^(n-1) ways: 4 for "aaa", and far beyond any limit for 254.
    const std::vector<std::string> runaway{".*a.*b.*c.*d", "(a+)+$",    "(a|aa)+$",
                                           "(a*)*b",       "(.*a){12}", "^(\\w+\\s?)*$"};
    const std::vector<std::string> names = testNames();

    std::printf("defaults: match %u, depth %u\n\n", NamePatternLimits{}.match,
                NamePatternLimits{}.depth);
    std::printf("%-30s %12s %12s %12s\n", "pattern", "match (JIT)", "match (int)", "depth (int)");
    // Each row runs the full search twice, with JIT code and with the interpreter, since the two
    // count their work differently.
    const auto row = [&](const std::string &pattern) {
        const Need jit = needOf(pattern, names, true);
        const Need interp = needOf(pattern, names, false);
        // One name beyond the search range replaces the number, as a maximum over the remaining
        // names would look like a sufficient limit. For the interpreter this hides the depth as
        // well.
        const auto cell = [](const Need &n, std::uint32_t v) {
            return n.unbounded ? std::string(">1e8 somewhere") : std::to_string(v);
        };
        std::printf("%-30s %12s %12s %12s\n", pattern.c_str(), cell(jit, jit.match).c_str(),
                    cell(interp, interp.match).c_str(), cell(interp, interp.depth).c_str());
    };
    for (const std::string &p : ordinary)
        row(p);
    std::printf("\nrunaway patterns:\n");
    for (const std::string &p : runaway)
        row(p);

    // The ending decides which patterns fail: ^(\w+\s?)*$ and (a*)*b can match the name ending in
    // b, but not the one ending in "!".
    for (const std::string &hostile : {std::string(254, 'a') + "b", std::string(254, 'a') + "!"}) {
        std::printf("\none match with the defaults on 254 x 'a' + '%c':\n", hostile.back());
        for (const std::string &p : runaway) {
            // Left unset here because microsAtDefault writes them; its round count is a constant
            // above zero.
            NamePattern::Match jitOutcome, interpOutcome;
            const double jit = microsAtDefault(p, hostile, true, jitOutcome);
            const double interp = microsAtDefault(p, hostile, false, interpOutcome);
            std::printf("%-30s JIT %9.1f us (%s)   interpreter %9.1f us (%s)\n", p.c_str(), jit,
                        outcomeText(jitOutcome), interp, outcomeText(interpOutcome));
        }
    }
    return 0;
}
