#pragma once

#include <string>

// The fields of one file's tag as the tag element "T" inserts them: UTF-8, trailing blanks
// trimmed, no length limit.
struct TagFields {
    std::string artist;
    std::string title;
    std::string album;
    std::string year;
    std::string comment;
    int track = 0; // 0 when the tag carries none
};

// Where the engine gets a file's tag. The engine asks at most once per file per apply; tests
// hand it a fake.
class TagSource {
public:
    virtual ~TagSource() = default;

    // 1 when a tag was read into fields; -1 when the file cannot be opened (the source has said
    // so on standard error); -2 when it has no tag, which covers anything that is not a
    // regular file. Must be safe to call from several threads at once.
    virtual int read(const std::string &path, TagFields &fields) = 0;

    // ID3v1 trailers first, then ID3v2, Vorbis comments, MP4 atoms and APE tags.
    static TagSource &files();
};
