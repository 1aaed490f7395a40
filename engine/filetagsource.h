#pragma once

#include "engine/tagsource.h"

// Tags from files on disk: an ID3v1 trailer where the file has one (its Latin-1 bytes made
// UTF-8), otherwise whatever TagLib finds. Holds no state, so one object serves every thread.
class FileTagSource : public TagSource {
public:
    int read(const std::string &path, TagFields &fields) override;
};
