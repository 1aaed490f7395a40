#pragma once

#include "engine/tagsource.h"

// Tags from files on disk: an ID3v1 trailer where the file has one (its Latin-1 bytes made
// UTF-8), otherwise whatever TagLib finds. A tag once read is kept while the file's identity,
// size and times stay the same, so a keystroke over files already read costs one stat each.
// Safe to use from every thread at once.
class FileTagSource : public TagSource {
public:
    // Each kept tag is a lookup and a copy: a process that reads every file once keeps none.
    enum class Keep { read, nothing };
    explicit FileTagSource(Keep keep = Keep::read) : keep(keep) {}

    int read(const std::string &path, TagFields &fields) override;
    // Tags read anew each time, for a pass over files that never comes back to them.
    static FileTagSource &once();

private:
    Keep keep;
};
