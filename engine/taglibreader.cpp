#include "engine/taglibreader.h"

#include "engine/mp3tag.h"
#include "engine/regularfile.h"
#include "engine/tagsource.h"

#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tiostream.h>

#include <algorithm>
#include <climits>

namespace {

// TagLib's view of the descriptor: reads at an offset of its own, writes nothing.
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
        TagLib::ByteVector block(static_cast<unsigned int>(wanted));
        const std::size_t got = file.readAt(position, wanted, block.data());
        block.resize(static_cast<unsigned int>(got));
        position += std::int64_t(got);
        return block;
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
    const RegularFile &file;
    const std::string &path;
    std::int64_t position = 0;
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
