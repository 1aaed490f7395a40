// Putting 1 000 000 rows in each order, interleaved round by round against the name order the
// listing sorts by today (the same keys and the same sort on the pool), from one shuffled
// start, as readdir hands names over. Times, dates and sizes are given as read: reading them is
// measured apart, over real files, unread and then from the date cache.
//
//   build/bench/bench_sortorder [rounds] [photos]       (defaults: 7 rounds, 2000 photos)
#include "workflow/core/sortorder.h"
#include "workflow/core/workerpool.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Spread {
    double median, low, high;
};

Spread spreadOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

// Names as a camera and a download folder give them: runs of digits, mixed case, some long.
std::vector<std::string> names(std::size_t n, std::mt19937_64 &random)
{
    const char *stems[] = {"IMG_", "img_", "DSC", "Scan ", "track-", "Holiday 2023 - ",
                           "report_v", "Ä-Übersicht "};
    std::vector<std::string> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(std::string(stems[random() % std::size(stems)]) + std::to_string(i) +
                      (random() % 3 ? ".jpg" : ".JPG"));
    std::shuffle(out.begin(), out.end(), random);
    return out;
}

struct Keyed {
    SortOrder order;
    const char *label;
    const std::vector<std::uint64_t> *keys;
};

// Date-taken keys over real photos: the first read opens every file, the second finds them in
// the cache; both over the pool.
void readDates(std::size_t photos, int rounds)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quillet-bench-sort-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::string> list;
    for (std::size_t i = 0; i < photos; ++i) {
        const std::string name = "p" + std::to_string(i) + ".jpg";
        Exiv2::Image::AutoPtr made =
            Exiv2::ImageFactory::create(Exiv2::ImageType::jpeg, (dir / name).string());
        made->exifData()["Exif.Photo.DateTimeOriginal"] =
            "2023:05:" + std::to_string(10 + i % 20) + " 12:" + std::to_string(10 + i % 50) + ":00";
        made->writeMetadata();
        list.push_back(name);
    }
    const std::string top = dir.string();
    SortRows rows;
    rows.count = list.size();
    rows.name = [&list](std::size_t i) { return std::string_view(list[i]); };
    rows.directoryOf = [](std::size_t) { return std::uint32_t(0); };
    rows.directories = {top};
    WorkerPool &pool = WorkerPool::shared();
    const Clock::time_point first = Clock::now();
    readSortKeys(rows, SortKey::DateTaken, pool);
    const double unread = msSince(first);
    std::vector<double> cached, mtimes;
    for (int r = 0; r < rounds; ++r) {
        Clock::time_point t = Clock::now();
        readSortKeys(rows, SortKey::DateTaken, pool);
        cached.push_back(msSince(t));
        t = Clock::now();
        readSortKeys(rows, SortKey::ModificationTime, pool);
        mtimes.push_back(msSince(t));
    }
    const Spread c = spreadOf(cached), m = spreadOf(mtimes);
    std::printf("reading keys of %zu photos on %u threads:\n", photos, pool.size());
    std::printf("  dates taken, unread       %8.1f ms  (%.1f us a file)\n", unread,
                unread * 1000 / double(photos));
    std::printf("  dates taken, cached       %8.1f ms  [%.1f-%.1f]  (%.2f us a file)\n", c.median,
                c.low, c.high, c.median * 1000 / double(photos));
    std::printf("  modification times (stat) %8.1f ms  [%.1f-%.1f]\n", m.median, m.low, m.high);
    std::filesystem::remove_all(dir);
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 7;
    const std::size_t photos = argc > 2 ? std::size_t(std::atol(argv[2])) : 2000;
    constexpr std::size_t n = 1000000;
    std::mt19937_64 random(42);
    const std::vector<std::string> list = names(n, random);
    SortRows rows;
    rows.count = n;
    rows.name = [&list](std::size_t i) { return std::string_view(list[i]); };
    rows.directoryOf = [](std::size_t) { return std::uint32_t(0); };
    rows.directories = {"/photos"};

    // Modification times to the nanosecond; sizes and dates taken with many ties.
    std::vector<std::uint64_t> mtimes(n), sizes(n), taken(n);
    for (std::size_t i = 0; i < n; ++i) {
        mtimes[i] = 1700000000000000000ull + random() % 100000000000000000ull;
        sizes[i] = random() % 50000;
        taken[i] = (std::uint64_t(1) << 63) + 1680000000 + random() % (86400 * 30);
    }
    const std::vector<std::uint64_t> none;
    const Keyed orders[] = {
        {{SortKey::Name, false}, "name (today's)", &none},
        {{SortKey::Natural, false}, "natural", &none},
        {{SortKey::ModificationTime, false}, "mtime", &mtimes},
        {{SortKey::DateTaken, false}, "taken", &taken},
        {{SortKey::Size, false}, "size", &sizes},
        {{SortKey::Natural, true}, "natural, reversed", &none},
        {{SortKey::Size, true}, "size, reversed", &sizes},
    };
    WorkerPool &pool = WorkerPool::shared();
    std::vector<std::vector<double>> times(std::size(orders));
    for (int r = 0; r < rounds; ++r)
        for (std::size_t k = 0; k < std::size(orders); ++k) {
            const Clock::time_point start = Clock::now();
            const std::vector<std::uint32_t> sorted =
                sortedRows(rows, orders[k].order, *orders[k].keys, pool);
            times[k].push_back(msSince(start));
            if (sorted.size() != n)
                return 1;
        }
    std::printf("sorting %zu rows, %d interleaved rounds, %u threads: median [range], "
                "against name\n",
                n, rounds, pool.size());
    const double base = spreadOf(times[0]).median;
    for (std::size_t k = 0; k < std::size(orders); ++k) {
        const Spread s = spreadOf(times[k]);
        std::printf("  %-18s %8.1f ms  [%.1f-%.1f]  %.2fx\n", orders[k].label, s.median, s.low,
                    s.high, s.median / base);
    }
    readDates(photos, rounds);
    return 0;
}
