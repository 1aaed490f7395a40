// The grep-like filter over 100 000 names: NamePattern::filter with its match limits and time
// bound, against the bare pcre2_match loop it replaced (no match context, PCRE2's own limits).
// The runaway pattern ends at its first name; the bare loop is timed over a few names only,
// since over all of them it would run for over an hour.
//
//   bench_filter --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
#include "workflow/core/namepattern.h"

#include <benchmark/benchmark.h>

#include <pcre2.h>

#include <string>
#include <vector>

namespace {

constexpr size_t nameCount = 100000;

std::vector<std::string> ordinaryNames()
{
    const char *const kinds[] = {"IMG_", "", "notes ", "foo - ", "bar_", "Track "};
    const char *const ends[] = {".jpg", ".mp3", ".txt", ".mp3", ".flac", ".mp3.part"};
    std::vector<std::string> names;
    names.reserve(nameCount);
    for (size_t i = 0; i < nameCount; ++i) {
        const size_t kind = i % 6;
        names.push_back(kinds[kind] + std::to_string(i) + (kind == 1 ? "_Some Title" : "") +
                        ends[(i / 6) % 6]);
    }
    return names;
}

std::vector<std::string> runawayNames(size_t count)
{
    return std::vector<std::string>(count, std::string(249, 'a') + "b");
}

struct Case {
    const char *pattern;
    bool runaway;
};
const Case cases[] = {
    {"txt", false}, {"^[0-9]+_", false}, {"(foo|bar).*\\.mp3$", false}, {"(a+)+$", true}};

void filter(benchmark::State &state, bool jit)
{
    const Case &c = cases[state.range(0)];
    const std::vector<std::string> names = c.runaway ? runawayNames(nameCount) : ordinaryNames();
    NamePatternLimits limits;
    limits.jit = jit;
    NamePattern pattern(c.pattern, limits);
    size_t selected = 0;
    bool costly = false;
    for (auto _ : state) {
        NamePattern::Filtered result = pattern.filter(names);
        costly = result.tooCostly;
        selected = 0;
        for (char flag : result.mask)
            selected += size_t(flag);
        benchmark::DoNotOptimize(result);
    }
    if (costly != c.runaway)
        state.SkipWithError("unexpected outcome");
    state.SetLabel(c.pattern);
    state.counters["selected"] = double(selected);
}

void BM_Filter(benchmark::State &state)
{
    filter(state, true);
}

void BM_FilterInterpreter(benchmark::State &state)
{
    filter(state, false);
}

// The loop before limits: one pcre2_match per name with no match context.
void BM_BareLoop(benchmark::State &state)
{
    const Case &c = cases[state.range(0)];
    const std::vector<std::string> names = c.runaway ? runawayNames(20) : ordinaryNames();
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(c.pattern), PCRE2_ZERO_TERMINATED,
                                     PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    pcre2_match_data *data = pcre2_match_data_create_from_pattern(code, nullptr);
    size_t selected = 0;
    for (auto _ : state) {
        std::vector<char> mask(names.size(), 0);
        for (size_t i = 0; i < names.size(); ++i)
            mask[i] = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(names[i].data()),
                                  names[i].size(), 0, 0, data, nullptr) >= 0;
        selected = 0;
        for (char flag : mask)
            selected += size_t(flag);
        benchmark::DoNotOptimize(mask);
    }
    pcre2_match_data_free(data);
    pcre2_code_free(code);
    state.SetLabel(std::string(c.pattern) + (c.runaway ? " (20 names)" : ""));
    state.counters["selected"] = double(selected);
}

} // namespace

BENCHMARK(BM_Filter)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterInterpreter)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLoop)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
