// The readers' module: its two entry points, the only symbols it exports.
#include "engine/photodate.h"
#include "engine/taglibreader.h"

#include <string>

extern "C" __attribute__((visibility("default"))) int
quillet_read_taglib_tag(const RegularFile &file, const std::string &path, TagFields &fields)
{
    return readTagLibTag(file, path, fields);
}

extern "C" __attribute__((visibility("default"))) bool
quillet_read_photo_date(const RegularFile &file, const std::string &path, std::tm &tm)
{
    return readPhotoDate(file, path, tm);
}
