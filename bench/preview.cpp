// The preview's widget-free work per keystroke over an in-memory listing of 100 000 and
// 1 000 000 names: one engine on the caller's thread against the pool, with and without the
// marks of what a rename run will meet.
//
//   build/bench/bench_preview --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//   taskset -c 0,1 build/bench/bench_preview ...      (two cores)
#include "workflow/core/preview.h"
#include "workflow/core/workerpool.h"

#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <string>

namespace {

const char *const controlStrings[] = {"*<_x>", "c-\"_\"-\" \"|awl|n(1)< - >*"};

// Names of 20 to 40 bytes as in music and photo collections; a few hidden files beside them.
const DirectoryListing &listing(std::size_t count)
{
    static std::map<std::size_t, DirectoryListing> made;
    auto found = made.find(count);
    if (found != made.end())
        return found->second;
    static const char *const words[] = {"track", "Song", "LIVE",  "demo", "Remix",   "intro",
                                        "night", "Blue", "river", "IMG",  "holiday", "final"};
    std::mt19937 random(42);
    DirectoryListing l;
    l.reads.push_back({"/home/user/music/collection", true});
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t length = 20 + random() % 21;
        std::string name = std::to_string(i) + (random() % 2 ? "_" : " ");
        while (name.size() < length - 4) {
            name += words[random() % 12];
            name += (random() % 3 == 0) ? " " : "_";
        }
        name.resize(length - 4);
        name += ".mp3";
        names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), nameLess);
    for (const std::string &n : names) {
        l.names.push_back(n);
        l.readOf.push_back(0);
        l.inodes.push_back(0);
    }
    for (int i = 0; i < 20; ++i) {
        l.unlisted.push_back(".hidden" + std::to_string(i));
        l.unlistedReadOf.push_back(0);
    }
    l.buildIndex();
    return made.emplace(count, std::move(l)).first->second;
}

void PreviewRows(benchmark::State &state)
{
    const std::size_t count = std::size_t(state.range(0));
    const char *controlString = controlStrings[state.range(1)];
    const bool pooled = state.range(2) != 0;
    const bool marks = state.range(3) != 0;
    const DirectoryListing &l = listing(count);
    const std::vector<char> selected(count, 1);
    Preview preview;
    for (auto _ : state) {
        computePreview(preview, controlString, l, selected, false, marks,
                       pooled ? &WorkerPool::shared() : nullptr);
        benchmark::DoNotOptimize(preview.rows.size());
    }
    if (preview.rejected || preview.rows.size() != count)
        state.SkipWithError("the preview did not fill every row");
    state.counters["threads"] = pooled ? WorkerPool::shared().size() : 1;
}
BENCHMARK(PreviewRows)
    ->ArgNames({"rows", "cs", "pool", "marks"})
    ->ArgsProduct({{100000, 1000000}, {0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
