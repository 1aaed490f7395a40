// The preview's widget-free work per keystroke over an in-memory listing of 100 000 and
// 1 000 000 names: one engine on the caller's thread against the pool, with and without the
// marks of what a rename run will meet.
//
//   build/bench/bench_preview --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//   taskset -c 0,1 build/bench/bench_preview ...      (two cores)
#include "workflow/core/preview.h"
#include "workflow/core/workerpool.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

// Tagged MP3 files on disk (a 128-byte trailer each): "Ta<->Tt*" reads two fields per file.
// QUILLET_BENCH_TAGGED_DIR names a directory of such files to read instead (its own count).
const DirectoryListing &taggedListing(int count)
{
    static std::map<int, DirectoryListing> made;
    static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    auto found = made.find(count);
    if (found != made.end())
        return found->second;
    if (const char *given = std::getenv("QUILLET_BENCH_TAGGED_DIR"))
        return made.emplace(count, listDirectory(given, false)).first->second;
    dirs.push_back(std::make_unique<QTemporaryDir>());
    const std::string base = dirs.back()->path().toStdString();
    for (int i = 0; i < count; ++i) {
        std::string trailer(128, '\0');
        trailer.replace(0, 3, "TAG");
        const std::string title = "Title " + std::to_string(i);
        trailer.replace(3, title.size(), title);
        trailer.replace(33, 6, "Artist");
        const std::string name = base + "/" + std::to_string(i) + ".mp3";
        const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (fd >= 0) {
            if (::write(fd, trailer.data(), trailer.size()) != ssize_t(trailer.size()))
                std::perror("write");
            ::close(fd);
        }
    }
    return made.emplace(count, listDirectory(base, false)).first->second;
}

// New times on every file, so that the tags already read count for nothing: the first preview
// after a directory is opened.
void touchAll(const DirectoryListing &l)
{
    const int dir = ::open(l.reads[0].path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (std::size_t i = 0; i < l.size(); ++i)
        ::utimensat(dir, std::string(l.names[i]).c_str(), nullptr, 0);
    ::close(dir);
}

// cold:1 is the window's first preview of the files, cold:0 a keystroke after it.
void PreviewTags(benchmark::State &state)
{
    const int count = int(state.range(0));
    const bool pooled = state.range(1) != 0;
    const bool cold = state.range(2) != 0;
    const DirectoryListing &l = taggedListing(count);
    const std::vector<char> selected(l.size(), 1);
    Preview preview;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            touchAll(l);
            state.ResumeTiming();
        }
        computePreview(preview, "Ta<->Tt*", l, selected, false, true,
                       pooled ? &WorkerPool::shared() : nullptr);
        benchmark::DoNotOptimize(preview.rows.size());
    }
    if (preview.rejected || preview.rows.size() != l.size())
        state.SkipWithError("the preview did not fill every row");
}
BENCHMARK(PreviewTags)
    ->ArgNames({"files", "pool", "cold"})
    ->ArgsProduct({{20000, 100000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
