// Reading one large directory, widget-free: the whole listing (read, sort, index) next to the
// two ways of walking the entries it could use: readdir, and getdents64 with a large buffer.
//
//   QUILLET_BENCH_DIR=/tmp/names build/bench/bench_listing --benchmark_repetitions=5
// The directory must exist and hold the names (bench_mainwindow fills one).
#include "workflow/core/directorylisting.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// With the variable unset this still builds a valid string, because constructing std::string from
// a null pointer is undefined behaviour.
std::string directory()
{
    const char *path = std::getenv("QUILLET_BENCH_DIR");
    return path ? path : "";
}

void Readdir(benchmark::State &state)
{
    // Declared outside the loop to outlive it, and set to zero on each pass, so the counter
    // reports the entries of one pass and not a sum over iterations.
    std::size_t count = 0;
    for (auto _ : state) {
        std::string names;
        DIR *dir = ::opendir(directory().c_str());
        if (!dir) {
            state.SkipWithError("no QUILLET_BENCH_DIR");
            return;
        }
        count = 0;
        while (const dirent *e = ::readdir(dir)) {
            // The name is copied at once because the next readdir may overwrite the entry. The
            // same append is done in Getdents, so the two differ only in how the entries are
            // fetched.
            names.append(e->d_name);
            ++count;
        }
        ::closedir(dir);
        benchmark::DoNotOptimize(names.size());
    }
    state.counters["entries"] = double(count);
}
BENCHMARK(Readdir)->Unit(benchmark::kMillisecond)->UseRealTime();

void Getdents(benchmark::State &state)
{
    // Allocated once, before timing starts; the argument is its size in bytes, 32 KiB or 256 KiB.
    std::vector<char> buffer(std::size_t(state.range(0)));
    std::size_t count = 0;
    for (auto _ : state) {
        std::string names;
        const int fd = ::open(directory().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            state.SkipWithError("no QUILLET_BENCH_DIR");
            return;
        }
        count = 0;
        for (;;) {
            // Each call fills the buffer with as many whole records as fit. 0 means the end of the
            // directory and -1 an error, and both end the loop.
            const ssize_t got = ::getdents64(fd, buffer.data(), buffer.size());
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto *e = reinterpret_cast<const dirent64 *>(buffer.data() + at);
                names.append(e->d_name);
                ++count;
                // Records differ in length, so the offset moves by each record's own size: records
                // of 32 and 40 bytes put it at 0, 32, then 72, where the loop ends if got is 72.
                at += e->d_reclen;
            }
        }
        ::close(fd);
        benchmark::DoNotOptimize(names.size());
    }
    state.counters["entries"] = double(count);
}
BENCHMARK(Getdents)->Arg(32 * 1024)->Arg(256 * 1024)->Unit(benchmark::kMillisecond)->UseRealTime();

void ListDirectory(benchmark::State &state)
{
    std::size_t rows = 0;
    for (auto _ : state) {
        // The listing lives for one iteration, so freeing it is timed along with building it.
        const DirectoryListing listing = listDirectory(directory(), state.range(0) != 0);
        rows = listing.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(ListDirectory)
    ->ArgName("recursive")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void LsSort(benchmark::State &state)
{
    const std::string command = "ls -f '" + directory() + "' | sort -f > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("ls | sort failed");
}
// The work happens in child processes, whose time this process's CPU clock would miss, hence real
// time.
BENCHMARK(LsSort)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
