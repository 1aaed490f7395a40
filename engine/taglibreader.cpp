#include "engine/taglibreader.h"

#include "engine/mp3tag.h"
#include "engine/regularfile.h"
#include "engine/tagsource.h"

#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tiostream.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace {

// TagLib's view of the descriptor: reads at an offset of its own, writes nothing. TagLib asks
// for pieces of a few bytes (the eight-byte atom headers of an MP4 file, the block headers of
// FLAC); two windows of the file, where it read last and the one before, serve most of them
// without a system call each.
class DescriptorStream : public TagLib::IOStream {
public:
    DescriptorStream(const RegularFile &file, const std::string &path) : file(file), path(path) {}

    TagLib::FileName name() const override { return path.c_str(); }

    TagLib::ByteVector readBlock(unsigned long length) override
    {
        // A damaged header may ask for far more than the file holds.
        const std::int64_t left = std::max<std::int64_t>(file.size() - position, 0);
        const auto wanted = std::size_t(std::min<std::int64_t>(std::int64_t(length), left));
        if (wanted == 0)
            return TagLib::ByteVector();
        if (wanted >= windowSize) {
            TagLib::ByteVector block(static_cast<unsigned int>(wanted));
            const std::size_t got = file.readAt(position, wanted, block.data());
            block.resize(static_cast<unsigned int>(got));
            position += std::int64_t(got);
            return block;
        }
        const Window &w = windowAt(wanted);
        const auto offset = std::size_t(position - w.start);
        // Short only where the file shrank under us.
        if (offset >= w.size)
            return TagLib::ByteVector();
        const std::size_t got = std::min(wanted, w.size - offset);
        position += std::int64_t(got);
        return TagLib::ByteVector(w.bytes.get() + offset, static_cast<unsigned int>(got));
    }

    void writeBlock(const TagLib::ByteVector &) override {}
    void insert(const TagLib::ByteVector &, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return true; }

    void seek(long offset, Position from) override
    {
        std::int64_t base = 0;
        if (from == Current)
            base = position;
        else if (from == End)
            base = file.size();
        position = std::max<std::int64_t>(base + offset, 0);
    }

    long tell() const override { return long(position); }
    long length() override { return long(file.size()); }
    void truncate(long) override {}

private:
    static constexpr std::size_t windowSize = 16384;
    struct Window {
        std::int64_t start = -1;
        std::size_t size = 0;
        std::unique_ptr<char[]> bytes; // not cleared first: every byte used was read
    };

    // A window that holds the wanted bytes from position, read into the older one if none does.
    const Window &windowAt(std::size_t wanted)
    {
        for (int k = 0; k < 2; ++k) {
            const Window &w = windows[k];
            if (w.start >= 0 && position >= w.start &&
                position + std::int64_t(wanted) <= w.start + std::int64_t(w.size)) {
                recent = k;
                return w;
            }
        }
        recent ^= 1;
        Window &w = windows[recent];
        // Near the end a window takes the whole tail: tags there are read from their footer back.
        w.start = std::max<std::int64_t>(
            std::min<std::int64_t>(position, file.size() - std::int64_t(windowSize)), 0);
        if (!w.bytes)
            w.bytes.reset(new char[windowSize]);
        const auto length = std::size_t(std::min<std::int64_t>(windowSize, file.size() - w.start));
        w.size = file.readAt(w.start, length, w.bytes.get());
        return w;
    }

    const RegularFile &file;
    const std::string &path;
    std::int64_t position = 0;
    Window windows[2];
    int recent = 0;
};

std::string text(const TagLib::String &s)
{
    std::string out = s.to8Bit(true);
    Mp3Tag::trimTrailingBlanks(out);
    return out;
}

} // namespace

int readTagLibTag(const RegularFile &file, const std::string &path, TagFields &fields)
{
    DescriptorStream stream(file, path);
    const TagLib::FileRef ref(&stream, false);
    const TagLib::Tag *tag = ref.isNull() ? nullptr : ref.tag();
    if (!tag)
        return -2;
    fields.artist = text(tag->artist());
    fields.title = text(tag->title());
    fields.album = text(tag->album());
    fields.comment = text(tag->comment());
    fields.year = tag->year() ? std::to_string(tag->year()) : std::string();
    // TagLib reads "7/12" as 7; a negative number comes back as a huge unsigned one.
    fields.track = tag->track() <= unsigned(INT_MAX) ? int(tag->track()) : 0;
    // Encoders leave comments of their own (ENCODER=...): a tag without any of our fields
    // counts as none, so that "T" on it writes nothing and never fails.
    const bool empty = fields.artist.empty() && fields.title.empty() && fields.album.empty() &&
                       fields.comment.empty() && fields.year.empty() && fields.track == 0;
    return empty ? -2 : 1;
}
