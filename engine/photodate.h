#pragma once

#include <ctime>
#include <string>

class RegularFile;

// When the photo file, opened and judged regular, was taken, through exiv2: EXIF
// DateTimeOriginal, else DateTimeDigitized (CreateDate), else XMP xmp:CreateDate; false when it
// holds none or exiv2 cannot read it. Read through the descriptor, never the name.
bool readPhotoDate(const RegularFile &file, const std::string &path, std::tm &tm);
