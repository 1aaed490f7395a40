// A preview over 20 000 tagged files of mixed formats, as the window computes it after a
// keystroke (one thread, files in the page cache), against one that reads no tag. Needs lame,
// flac, oggenc and opusenc, and about 250 MB in the temporary directory.
//   build/bench/bench_tags --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
//       --benchmark_report_aggregates_only=true
#include <filesystem>

namespace {
// Found relative to this source file, so the benchmark does not depend on the directory it is
// started from as long as the compiler was given an absolute path.
const std::filesystem::path m4aFixture =
    std::filesystem::path(__FILE__).parent_path() / "../tests/engine/tone.m4a";
}
// Defined ahead of the test headers, so that any use of it in them sees this path. It stands for a
// std::filesystem::path object, not a string literal.
#define QUILLET_M4A_FIXTURE m4aFixture
#include "tests/engine/audiofiles.h"
#include "tests/engine/tagfiles.h"
#include "workflow/core/preview.h"
#include "workflow/core/workerpool.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

// Shared evenly by the eight kinds, 2500 files each. Names pad the index to five digits, so this
// must not exceed 100000.
constexpr int fileCount = 20000;
// A second of sound: files of 8 to 30 KB, so that a file's tag and its end lie apart.
constexpr std::uint32_t toneTenths = 10;

// The artist and title also appear in the ID3v1 trailer below and in the row starts the benchmarks
// expect; change them together.
const audio::Fields fields = {{"ARTIST", "Some Artist"},
                              {"TITLE", "A title of some length"},
                              {"ALBUM", "Album"},
                              {"DATE", "1999"},
                              {"TRACKNUMBER", "7/12"}};

struct Kind {
    const char *label;
    audio::Format format;
    const char *extension;
    int tagging; // 0 TagLib's own choice, 1 ID3v2.3, 2 APE, 3 an ID3v1 trailer only, 4 ID3v2.4
};

// The position in this table is the kind's number everywhere: in kindOf, in the templates and in
// the argument of BM_Kind.
const Kind kinds[] = {
    {"id3v1", audio::Format::mp3, "mp3", 3},  {"id3v23", audio::Format::mp3, "mp3", 1},
    {"id3v24", audio::Format::mp3, "mp3", 4}, {"ape", audio::Format::mp3, "mp3", 2},
    {"flac", audio::Format::flac, "flac", 0}, {"vorbis", audio::Format::vorbis, "ogg", 0},
    {"opus", audio::Format::opus, "opus", 0}, {"m4a", audio::Format::m4a, "m4a", 0}};
constexpr int kindCount = int(sizeof kinds / sizeof kinds[0]);

// A file that cannot be opened gives an empty string, not an error.
std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The directory of files, made once: kinds take turns, so that the listing mixes them.
struct Collection {
    TempDir dir;
    std::string directory;
    std::vector<std::string> names;
    // Parallel to names: the index into kinds of the file at the same position.
    std::vector<int> kindOf;
    // Empty once the files are made; otherwise the reason the constructor stopped, with names
    // still empty.
    std::string error;

    Collection()
    {
        directory = dir.path("");
        directory.pop_back();
        std::vector<std::string> templates;
        for (const Kind &kind : kinds) {
            if (const std::string why = audio::missingTool(kind.format); !why.empty()) {
                error = why;
                return;
            }
            const std::string path = dir.path(std::string("template.") + kind.extension);
            if (!audio::makeFile(kind.format, path, toneTenths)) {
                error = std::string("could not make ") + path;
                return;
            }
            // Stays true for tagging 3, whose trailer is added to the bytes in memory further
            // down.
            bool tagged = true;
            if (kind.tagging == 0)
                tagged = audio::tagFile(path, fields);
            else if (kind.tagging == 1)
                tagged = audio::tagMp3(path, audio::Mp3Kind::id3v23, fields);
            else if (kind.tagging == 2)
                tagged = audio::tagMp3(path, audio::Mp3Kind::ape, fields);
            else if (kind.tagging == 4)
                tagged = audio::tagMp3(path, audio::Mp3Kind::id3v24, fields);
            std::string bytes = readAll(path);
            // An ID3v1 tag is the last 128 bytes of a file, so appending it is enough. The title's
            // 22 characters fit its 30-byte field.
            if (kind.tagging == 3) {
                Trailer t;
                t.artist = "Some Artist";
                t.title = "A title of some length";
                bytes += t.bytes();
            }
            if (!tagged) {
                error = std::string("could not tag ") + path;
                return;
            }
            // The four MP3 kinds share the path template.mp3, so each must start without the
            // previous one's file; this also keeps templates out of the directory.
            std::remove(path.c_str());
            templates.push_back(std::move(bytes));
        }
        // For example, i = 42 gives k = 42 % 8 = 2, so "song 00042.mp3" gets the bytes of the
        // id3v24 template.
        for (int i = 0; i < fileCount; ++i) {
            const int k = i % kindCount;
            std::string number = std::to_string(i);
            number.insert(0, 5 - number.size(), '0');
            names.push_back("song " + number + "." + kinds[k].extension);
            kindOf.push_back(k);
            dir.write(names.back(), templates[size_t(k)]);
        }
    }
};

// The files are made on the first call and shared by every benchmark after it. preview() calls
// this before its timed loop, so making them is not measured.
Collection &collection()
{
    static Collection c;
    return c;
}

// A preview of the selected rows (all, or one kind's), on one thread or spread over the
// shared pool; reports the time per file.
void preview(benchmark::State &state, const char *controlString, int onlyKind,
             const char *expectStart, bool threads = false)
{
    Collection &c = collection();
    if (!c.error.empty()) {
        state.SkipWithError(c.error.c_str());
        return;
    }
    std::vector<char> selected(c.names.size());
    std::size_t files = 0;
    for (std::size_t i = 0; i < c.names.size(); ++i) {
        selected[i] = onlyKind < 0 || c.kindOf[i] == onlyKind;
        files += selected[i] ? 1 : 0;
    }
    // Built by hand, without reading the directory: every name points to read 0, the single
    // directory. The index is built only after all names are in.
    DirectoryListing listing;
    listing.reads.push_back({c.directory, true});
    for (const std::string &name : c.names) {
        listing.names.push_back(name);
        listing.readOf.push_back(0);
        listing.inodes.push_back(0);
    }
    listing.buildIndex();
    Preview out;
    for (auto _ : state) {
        computePreview(out, controlString, listing, selected, false, false,
                       threads ? &WorkerPool::shared() : nullptr);
        benchmark::DoNotOptimize(out.rejected);
    }
    // Guards against timing a preview that found no tags: there must be one row per selected file,
    // and the first must begin with expectStart (rfind from position 0 is a prefix test).
    const std::string first = out.rows.size() ? std::string(out.rows[0]) : std::string();
    if (out.rows.size() != files || first.rfind(expectStart, 0) != 0)
        state.SkipWithError(("unexpected row: " + first).c_str());
    // The rate is files * 1e-6 * iterations / seconds, and inverting it gives microseconds per
    // file: 20000 files at 100 ms an iteration make 0.02 / 0.1 = 0.2, inverted 5.
    state.counters["us/file"] =
        benchmark::Counter(double(files) * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
    state.counters["files"] = double(files);
}

void BM_MixedNoTag(benchmark::State &state)
{
    preview(state, "n(1)<_>*", -1, "1_song");
}
BENCHMARK(BM_MixedNoTag)->Unit(benchmark::kMillisecond);

void BM_MixedTwoFields(benchmark::State &state)
{
    preview(state, "Ta<->Tt*", -1, "Some Artist-A title");
}
BENCHMARK(BM_MixedTwoFields)->Unit(benchmark::kMillisecond);

void BM_MixedTwoFieldsThreads(benchmark::State &state)
{
    preview(state, "Ta<->Tt*", -1, "Some Artist-A title", true);
}
BENCHMARK(BM_MixedTwoFieldsThreads)->Unit(benchmark::kMillisecond);

// Every kind must give the same row start, so a format whose artist or title is not read ends in
// an error instead of a fast time.
void BM_Kind(benchmark::State &state)
{
    const int k = int(state.range(0));
    state.SetLabel(kinds[k].label);
    preview(state, "Ta<->Tt*", k, "Some Artist-A title");
}
// DenseRange includes both ends, hence kindCount - 1 as the last index.
BENCHMARK(BM_Kind)->DenseRange(0, kindCount - 1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
