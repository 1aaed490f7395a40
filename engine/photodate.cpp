#include "engine/photodate.h"

#include "engine/descriptorio.h"

#include <exiv2/exiv2.hpp>

#include <cstdio>
#include <mutex>

namespace {

// "2024:05:06 14:03:09" (EXIF) or "2024-05-06T14:03:09..." (XMP); a date alone counts as midnight.
bool parse(const std::string &text, std::tm &tm)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char sep1 = 0, sep2 = 0;
    const int n = std::sscanf(text.c_str(), "%4d%c%2d%c%2d%*1[ T]%2d:%2d:%2d", &y, &sep1, &mo,
                              &sep2, &d, &h, &mi, &s);
    if (n < 5 || sep1 != sep2 || (sep1 != ':' && sep1 != '-') || mo < 1 || mo > 12 || d < 1 ||
        d > 31 || h > 23 || mi > 59 || s > 60 || y <= 0)
        return false;
    tm = std::tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    // The day of the year, for %j: timegm reads the fields as UTC and fills it in.
    std::tm copy = tm;
    if (timegm(&copy) != -1)
        tm.tm_yday = copy.tm_yday;
    return true;
}

} // namespace

bool readPhotoDate(const RegularFile &file, const std::string &path, std::tm &tm)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
    try {
        // Through the descriptor already judged regular, not the name, which may change.
        Exiv2::Image::AutoPtr image =
            Exiv2::ImageFactory::open(Exiv2::BasicIo::AutoPtr(new DescriptorIo(file, path)));
        if (!image.get())
            return false;
        image->readMetadata();
        const Exiv2::ExifData &exif = image->exifData();
        for (const char *key : {"Exif.Photo.DateTimeOriginal", "Exif.Photo.DateTimeDigitized"}) {
            const auto found = exif.findKey(Exiv2::ExifKey(key));
            if (found != exif.end() && parse(found->toString(), tm))
                return true;
        }
        const Exiv2::XmpData &xmp = image->xmpData();
        const auto found = xmp.findKey(Exiv2::XmpKey("Xmp.xmp.CreateDate"));
        return found != xmp.end() && parse(found->toString(), tm);
    } catch (...) {
        // Not an image exiv2 reads, or damaged: no date taken.
        return false;
    }
}
