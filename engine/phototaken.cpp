/*
 * Finds the date for a photo, from a cache shared by all threads where possible. A call looks at
 * the path with lstat, asks the shard for that file, and on a miss opens the file, reads its
 * metadata and stores the answer; without a date taken it falls back to the modification time. No
 * shard lock is held while a file is read, so two threads may read the same file at once and store
 * it twice.
 */
#include "engine/phototaken.h"

#include "engine/photodate.h"
#include "engine/regularfile.h"

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <mutex>
#include <tuple>
#include <unordered_map>

namespace phototaken {

namespace {

using Key = std::tuple<dev_t, ino_t, off_t, long long, long long, long long, long long>;

struct KeyHash {
    std::size_t operator()(const Key &k) const
    {
        std::size_t h = 0;
        const auto mix = [&h](long long v) {
            h ^= std::hash<long long>()(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        };
        std::apply([&](auto... field) { (mix(static_cast<long long>(field)), ...); }, k);
        return h;
    }
};

// In shards by inode, so that the preview's threads seldom wait for each other's lookups.
struct Shard {
    std::mutex lock;
    // false: the file holds no date taken
    std::unordered_map<Key, std::pair<bool, std::tm>, KeyHash> dates;
    Reads reads;
};
constexpr std::size_t shardCount = 32;

Shard *shards()
{
    static Shard *const s = new Shard[shardCount]; // never destroyed: readers may run at exit
    return s;
}

Shard &shardOf(const struct stat &st)
{
    // Uses only inode and device, so a file stays in the same shard when its size or times change.
    return shards()[std::size_t(st.st_ino ^ st.st_dev) % shardCount];
}

Key keyOf(const struct stat &st)
{
    return {st.st_dev,          st.st_ino,         st.st_size,        st.st_mtim.tv_sec,
            st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

} // namespace

Source read(const std::string &path, std::tm &when)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return Source::none;
    // Takes the stat as a parameter because st is replaced after the open. A time that cannot be
    // broken down gives none.
    const auto fileDate = [&](const struct stat &s) {
        const std::time_t t = s.st_mtime;
        return localtime_r(&t, &when) ? Source::fileDate : Source::none;
    };
    // lstat does not follow links, so a symbolic link ends here with its own modification time.
    if (!S_ISREG(st.st_mode))
        return fileDate(st);
    // Whether the date is kept, and whether the file holds one.
    const auto cached = [&](bool &taken) {
        Shard &shard = shardOf(st);
        const std::lock_guard<std::mutex> hold(shard.lock);
        ++shard.reads.asked;
        const auto hit = shard.dates.find(keyOf(st));
        if (hit == shard.dates.end())
            return false;
        // A kept false counts as a hit too: a file without a date is not opened again while its
        // key stays the same.
        taken = hit->second.first;
        if (taken)
            when = hit->second.second;
        return true;
    };
    if (bool taken = false; cached(taken))
        return taken ? Source::taken : fileDate(st);
    // The lstat found a regular file, no link: it judges the file before the open.
    const RegularFile file(path, st);
    if (file.status() != RegularFile::Status::opened)
        return fileDate(st);
    // From here on the key describes the file that was opened. Had the path been replaced since
    // the lstat, the old key would file the new file's date under the old one.
    st = file.opened();
    const Key key = keyOf(st);
    std::tm tm{};
    const bool taken = readPhotoDate(file, path, tm);
    {
        Shard &shard = shardOf(st);
        const std::lock_guard<std::mutex> hold(shard.lock);
        shard.dates[key] = {taken, tm};
        ++shard.reads.opened;
    }
    if (!taken)
        return fileDate(st);
    when = tm;
    return Source::taken;
}

Reads reads()
{
    // Shards are locked one after another, so the sums are no snapshot of a single moment while
    // other threads are reading.
    Reads all;
    for (std::size_t k = 0; k < shardCount; ++k) {
        Shard &shard = shards()[k];
        const std::lock_guard<std::mutex> hold(shard.lock);
        all.asked += shard.reads.asked;
        all.opened += shard.reads.opened;
    }
    return all;
}

} // namespace phototaken
