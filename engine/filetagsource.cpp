#include "engine/filetagsource.h"

#include "engine/mp3tag.h"
#include "engine/regularfile.h"
#include "engine/taglibreader.h"
#include "engine/utf8.h"

int FileTagSource::read(const std::string &path, TagFields &fields)
{
    fields = TagFields();
    const RegularFile file(path);
    switch (file.status()) {
    case RegularFile::Status::cannotOpen:
        RegularFile::sayCannotOpen(path);
        return -1;
    case RegularFile::Status::notRegular:
        return -2;
    case RegularFile::Status::opened:
        break;
    }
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

TagSource &TagSource::files()
{
    static FileTagSource source;
    return source;
}
