#include "engine/filetagsource.h"

#include "engine/mp3tag.h"
#include "engine/regularfile.h"
#include "engine/taglibreader.h"
#include "engine/utf8.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <unordered_map>

namespace {

// What a file was when its tag was read: any write changes the size, mtime or ctime.
struct Version {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime {};
    struct timespec ctime {};
    bool operator==(const Version &o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// Tags already read, so that the next keystroke over the same files costs one stat each.
// Keyed by the file (device and inode), which the stat gives anyway: a tag is the file's, and
// a number hashes faster than a path. Sharded so that the preview's threads rarely wait on one
// another.
class TagCache {
public:
    bool find(const Version &version, TagFields &fields, int &result)
    {
        Shard &shard = shardOf(version);
        const std::lock_guard<std::mutex> lock(shard.mutex);
        const auto it = shard.entries.find(Key{version.dev, version.ino});
        if (it == shard.entries.end() || !(it->second.version == version))
            return false;
        fields = it->second.fields;
        result = it->second.result;
        return true;
    }
    void store(const Version &version, const TagFields &fields, int result)
    {
        Shard &shard = shardOf(version);
        const std::lock_guard<std::mutex> lock(shard.mutex);
        if (shard.entries.size() >= maxPerShard)
            shard.entries.clear(); // bounded: a walk over a huge collection starts over
        shard.entries[Key{version.dev, version.ino}] = Entry{version, fields, result};
    }

private:
    static constexpr std::size_t shards = 16;
    static constexpr std::size_t maxPerShard = 1 << 16;
    struct Key {
        dev_t dev;
        ino_t ino;
        bool operator==(const Key &o) const { return dev == o.dev && ino == o.ino; }
    };
    struct KeyHash {
        std::size_t operator()(const Key &k) const
        {
            return std::size_t((std::uint64_t(k.ino) * 0x9E3779B97F4A7C15ull) ^
                               std::uint64_t(k.dev));
        }
    };
    struct Entry {
        Version version;
        TagFields fields;
        int result = -2;
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<Key, Entry, KeyHash> entries;
    };
    Shard &shardOf(const Version &version)
    {
        return table[(KeyHash()(Key{version.dev, version.ino}) >> 32) % shards];
    }
    std::array<Shard, shards> table;
};

TagCache &cache()
{
    static TagCache instance;
    return instance;
}

int readUncached(const RegularFile &file, const std::string &path, TagFields &fields);

} // namespace

int FileTagSource::read(const std::string &path, TagFields &fields)
{
    struct stat st {};
    const bool looked = path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0;
    // Only regular files are kept, by a source that keeps; anything else goes the careful way
    // each time.
    const bool known = looked && S_ISREG(st.st_mode) && keep == Keep::read;
    Version version;
    if (known) {
        version = Version{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
        int result = -2;
        if (cache().find(version, fields, result))
            return result;
    }
    // The lookup just made judges the file before its open; none other is made.
    const int result = looked ? readUncached(RegularFile(path, st), path, fields)
                              : readUncached(RegularFile(path), path, fields);
    // A file that could not be opened says so on every read, as before.
    if (known && result != -1)
        cache().store(version, fields, result);
    return result;
}

namespace {

int readUncached(const RegularFile &file, const std::string &path, TagFields &fields)
{
    fields = TagFields();
    if (const int refused = file.refusal(path))
        return refused;
    Mp3Tag v1;
    if (v1.readFrom(file) == 1) {
        utf8::appendLatin1(fields.artist, v1.artist);
        utf8::appendLatin1(fields.title, v1.title);
        utf8::appendLatin1(fields.album, v1.album);
        utf8::appendLatin1(fields.year, v1.year);
        utf8::appendLatin1(fields.comment, v1.comment);
        fields.track = v1.track;
        return 1;
    }
    return readTagLibTag(file, path, fields);
}

} // namespace

TagSource &TagSource::files()
{
    static FileTagSource source;
    return source;
}

FileTagSource &FileTagSource::once()
{
    static FileTagSource source(Keep::nothing);
    return source;
}
