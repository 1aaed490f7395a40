// Time per name of a loaded engine over generated file names. Run from an optimised build:
//   build/bench/bench_engine --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// Pairs to compare (regexSwap with findReplace, zeroFilled with number) are best run with
//   --benchmark_enable_random_interleaving=true --benchmark_repetitions=15
#include "engine/controlstringengine.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

// 100 000 names of 20 to 40 characters; one in ten holds non-ASCII characters.
const std::vector<std::string> &names()
{
    static const std::vector<std::string> list = [] {
        const std::string ascii =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789___  -.";
        const char *const wide[] = {"\xC3\xA9", "\xC3\xB1", "\xC3\xBC",     "\xC3\x9F",
                                    "\xD0\xB6", "\xCE\xA9", "\xE6\x97\xA5", "\xF0\x9F\x8E\xB5"};
        std::mt19937 random(20240601);
        std::uniform_int_distribution<int> length(20, 36), pick(0, int(ascii.size()) - 1),
            pickWide(0, 7), coin(0, 9);
        std::vector<std::string> out;
        out.reserve(100000);
        for (int i = 0; i < 100000; ++i) {
            const bool nonAscii = i % 10 == 0;
            const int n = length(random);
            std::string name;
            for (int k = 0; k < n; ++k) {
                if (nonAscii && coin(random) < 3)
                    name += wide[pickWide(random)];
                else
                    name += ascii[pick(random)];
            }
            name += ".mp3"; // four more characters: 24 to 40 in all
            out.push_back(std::move(name));
        }
        return out;
    }();
    return list;
}

void applyEngine(benchmark::State &state, const char *controlString)
{
    const std::vector<std::string> &list = names();
    ControlStringEngine engine;
    engine.load(controlString);
    std::size_t i = 0;
    for (auto _ : state) {
        std::string result = engine.apply(list[i], "", int(i));
        benchmark::DoNotOptimize(result);
        if (++i == list.size())
            i = 0;
    }
    if (engine.failed())
        state.SkipWithError("the control string failed");
    state.SetLabel("ns/name = time per iteration");
}

// What every apply costs at least: reading the name and returning a new string.
void copyName(benchmark::State &state)
{
    const std::vector<std::string> &list = names();
    std::size_t i = 0;
    for (auto _ : state) {
        std::string result(list[i]);
        benchmark::DoNotOptimize(result);
        if (++i == list.size())
            i = 0;
    }
}

} // namespace

BENCHMARK(copyName);
BENCHMARK_CAPTURE(applyEngine, upperFirst, "B*");
BENCHMARK_CAPTURE(applyEngine, findReplace, "c-\"_\"-\" \"");
BENCHMARK_CAPTURE(applyEngine, wordsUpperRestLower, "awl");
BENCHMARK_CAPTURE(applyEngine, reversedNumber, "*<_>)1(n");
BENCHMARK_CAPTURE(applyEngine, threeCommands, "c-\"_\"-\" \"|awl|n(1)<_>*");
// The newer forms, each against the older one it is held to (run with random interleaving).
BENCHMARK_CAPTURE(applyEngine, regexSwap, R"~(r-"(\d+)_(.*)"-"\2 \1")~");
BENCHMARK_CAPTURE(applyEngine, regexCaseInReplacement, R"~(r-"(\w+)"-"\u\L\1")~");
BENCHMARK_CAPTURE(applyEngine, number, "n<_>*");
BENCHMARK_CAPTURE(applyEngine, zeroFilled, "###<_>*");
BENCHMARK_CAPTURE(applyEngine, composed, "an");
BENCHMARK_CAPTURE(applyEngine, toAscii, "aa");

BENCHMARK_MAIN();
