#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// When a photo was taken, from its metadata through exiv2: EXIF DateTimeOriginal, else
// DateTimeDigitized (CreateDate), else XMP xmp:CreateDate. Only regular files are opened; a date
// once read is kept for as long as the file's device, inode, size, mtime and ctime stay the same.
namespace phototaken {

enum class Source { taken, fileDate, none };

// The wall-clock time the camera wrote, or, when the file has none, its modification time in
// local time (fileDate); none when the entry cannot be read at all.
Source read(const std::string &path, std::tm &when);

// How often read() was asked about a regular file, and how often it opened one: what the
// cache saved, for its tests and benchmarks.
struct Reads {
    std::uint64_t asked = 0;
    std::uint64_t opened = 0;
};
Reads reads();

} // namespace phototaken
