// A keystroke's preview over 20 000 photos by their date taken, as the window computes it (on
// the shared pool, with marks), against the same over 20 000 tagged MP3 files with "Ta*"; and
// the first keystroke over photos not read before against the exiv2 program reading
// Exif.Photo.DateTimeOriginal of the same files in one process. Files in the page cache. Needs
// lame and exiv2, and about 60 MB in the temporary directory.
//   build/bench/bench_dates --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
//       --benchmark_report_aggregates_only=true
#include <filesystem>

namespace {
const std::filesystem::path m4aFixture =
    std::filesystem::path(__FILE__).parent_path() / "../tests/engine/tone.m4a";
}
#define QUILLET_M4A_FIXTURE m4aFixture
#include "engine/phototaken.h"
#include "tests/engine/audiofiles.h"
#include "tests/engine/tagfiles.h"
#include "workflow/core/preview.h"
#include "workflow/core/workerpool.h"

#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

constexpr int fileCount = 20000;
const char takenTemplate[] = "2023:06:01 09:08:07";

std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::string numbered(const char *stem, int i, const char *extension)
{
    std::string number = std::to_string(i);
    number.insert(0, 5 - number.size(), '0');
    return stem + number + extension;
}

// A directory of files made once from one template each, as a listing of it reads them.
struct Files {
    TempDir dir;
    std::string directory;
    std::vector<std::string> names;
    DirectoryListing listing;
    std::string error;

    void list()
    {
        directory = dir.path("");
        directory.pop_back();
        listing.reads.push_back({directory, true});
        for (const std::string &name : names) {
            listing.names.push_back(name);
            listing.readOf.push_back(0);
            listing.inodes.push_back(0);
        }
        listing.buildIndex();
    }
};

// Small JPEG files written by exiv2, each with its own DateTimeOriginal.
Files &photos()
{
    static Files *const f = [] {
        auto *made = new Files;
        const std::string model = made->dir.path("model.jpg");
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::create(Exiv2::ImageType::jpeg, model);
        image->exifData()["Exif.Image.Model"] = "Bench camera";
        image->exifData()["Exif.Photo.DateTimeOriginal"] = takenTemplate;
        image->writeMetadata();
        const std::string bytes = readAll(model);
        std::remove(model.c_str());
        const std::size_t at = bytes.find(takenTemplate);
        if (at == std::string::npos) {
            made->error = "no date in the model photo";
            return made;
        }
        for (int i = 0; i < fileCount; ++i) {
            std::string copy = bytes;
            char minuteSecond[6];
            std::snprintf(minuteSecond, sizeof minuteSecond, "%02d:%02d", i / 60 % 60, i % 60);
            copy.replace(at + 14, 5, minuteSecond);
            made->names.push_back(numbered("IMG_", i, ".jpg"));
            made->dir.write(made->names.back(), copy);
        }
        made->list();
        return made;
    }();
    return *f;
}

// Small MP3 files with an ID3v2.3 tag, as bench_tags makes them.
Files &songs()
{
    static Files *const f = [] {
        auto *made = new Files;
        if (const std::string why = audio::missingTool(audio::Format::mp3); !why.empty()) {
            made->error = why;
            return made;
        }
        const std::string model = made->dir.path("model.mp3");
        if (!audio::makeFile(audio::Format::mp3, model, 10) ||
            !audio::tagMp3(model, audio::Mp3Kind::id3v23,
                           {{"ARTIST", "Some Artist"}, {"TITLE", "A title of some length"}})) {
            made->error = "could not make a tagged MP3 file";
            return made;
        }
        const std::string bytes = readAll(model);
        std::remove(model.c_str());
        for (int i = 0; i < fileCount; ++i) {
            made->names.push_back(numbered("song ", i, ".mp3"));
            made->dir.write(made->names.back(), bytes);
        }
        made->list();
        return made;
    }();
    return *f;
}

bool check(benchmark::State &state, const Files &files, const Preview &out, const char *start)
{
    const std::string first = out.rows.size() ? std::string(out.rows[0]) : std::string();
    if (out.rows.size() != files.names.size() || first.rfind(start, 0) != 0) {
        state.SkipWithError(("unexpected row: " + first).c_str());
        return false;
    }
    return true;
}

void perFile(benchmark::State &state)
{
    state.counters["us/file"] =
        benchmark::Counter(double(fileCount) * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// A keystroke as the window's: every row selected, marks computed, over the shared pool.
void keystroke(benchmark::State &state, Files &files, const char *controlString, const char *start)
{
    if (!files.error.empty()) {
        state.SkipWithError(files.error.c_str());
        return;
    }
    const std::vector<char> selected(files.names.size(), 1);
    Preview out;
    // The dates are read once before: later keystrokes find them kept.
    computePreview(out, controlString, files.listing, selected, false, true, &WorkerPool::shared());
    for (auto _ : state) {
        computePreview(out, controlString, files.listing, selected, false, true,
                       &WorkerPool::shared());
        benchmark::DoNotOptimize(out.rejected);
    }
    if (check(state, files, out, start))
        perFile(state);
}

void BM_KeystrokeDatesRead(benchmark::State &state)
{
    keystroke(state, photos(), "E(%F)<_>*", "2023-06-01_IMG_");
}
BENCHMARK(BM_KeystrokeDatesRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KeystrokeMp3Tags(benchmark::State &state)
{
    keystroke(state, songs(), "Ta*", "Some Artist");
}
BENCHMARK(BM_KeystrokeMp3Tags)->Unit(benchmark::kMillisecond)->UseRealTime();

// Gives every photo a new ctime, so that no date of it is kept: the next read is a first one.
void forgetDates(const Files &files)
{
    for (const std::string &name : files.names) {
        const std::string path = files.directory + '/' + name;
        ::chmod(path.c_str(), 0640);
        ::chmod(path.c_str(), 0644);
    }
}

// The first keystroke over photos: on the pool as the window does, or on one thread, as the
// exiv2 program reads.
void firstKeystroke(benchmark::State &state, bool threads)
{
    Files &files = photos();
    if (!files.error.empty()) {
        state.SkipWithError(files.error.c_str());
        return;
    }
    const std::vector<char> selected(files.names.size(), 1);
    Preview out;
    std::uint64_t opened = 0;
    for (auto _ : state) {
        state.PauseTiming();
        forgetDates(files);
        const std::uint64_t before = phototaken::reads().opened;
        state.ResumeTiming();
        computePreview(out, "E(%F)<_>*", files.listing, selected, false, true,
                       threads ? &WorkerPool::shared() : nullptr);
        benchmark::DoNotOptimize(out.rejected);
        opened = phototaken::reads().opened - before;
    }
    if (opened != files.names.size()) {
        state.SkipWithError("not every photo was read");
        return;
    }
    if (check(state, files, out, "2023-06-01_IMG_"))
        perFile(state);
}

void BM_FirstKeystrokeThreads(benchmark::State &state)
{
    firstKeystroke(state, true);
}
BENCHMARK(BM_FirstKeystrokeThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstKeystrokeOneThread(benchmark::State &state)
{
    firstKeystroke(state, false);
}
BENCHMARK(BM_FirstKeystrokeOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// exiv2 -g Exif.Photo.DateTimeOriginal over the same files, one process, from their directory.
void BM_Exiv2Program(benchmark::State &state)
{
    Files &files = photos();
    if (!files.error.empty()) {
        state.SkipWithError(files.error.c_str());
        return;
    }
    std::vector<std::string> args = {"exiv2", "-q", "-g", "Exif.Photo.DateTimeOriginal"};
    args.insert(args.end(), files.names.begin(), files.names.end());
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        // The names are relative: the child starts in their directory.
        const std::string cwd = files.directory;
        const int here = ::open(".", O_RDONLY | O_DIRECTORY);
        if (::chdir(cwd.c_str()) != 0) {
            state.SkipWithError("cannot enter the photos' directory");
            return;
        }
        pid_t child = 0;
        const int spawned = posix_spawnp(&child, "exiv2", &actions, nullptr, argv.data(), environ);
        if (::fchdir(here) != 0) {
            state.SkipWithError("cannot go back");
            return;
        }
        ::close(here);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("exiv2 failed (is it installed?)");
            return;
        }
    }
    perFile(state);
}
BENCHMARK(BM_Exiv2Program)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
