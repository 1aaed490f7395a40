// exiv2 reading through an opened descriptor gives what its own file reader gives.
#include "engine/descriptorio.h"
#include "engine/phototaken.h"
#include "engine/regularfile.h"
#include "tagfiles.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

namespace {

std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Every answer of one reader over a walk that reads, seeks before and past both ends and
// starts again.
std::vector<long> walk(Exiv2::BasicIo &io)
{
    std::vector<long> seen;
    const auto note = [&](long value) {
        seen.push_back(value);
        seen.push_back(io.tell());
        seen.push_back(io.eof());
        seen.push_back(io.error());
    };
    note(io.open());
    Exiv2::byte bytes[8] = {};
    note(io.read(bytes, 4));
    seen.insert(seen.end(), bytes, bytes + 4);
    note(io.seek(-2, Exiv2::BasicIo::cur));
    note(io.getb());
    note(io.seek(20, Exiv2::BasicIo::beg));
    note(io.read(bytes, 3));
    note(io.seek(0, Exiv2::BasicIo::end));
    note(io.getb());
    note(io.seek(-100, Exiv2::BasicIo::cur));
    note(io.seek(-3, Exiv2::BasicIo::end));
    note(io.read(bytes, 8));
    seen.insert(seen.end(), bytes, bytes + 3);
    // Past the window read ahead: one read larger than it, one across its end.
    std::vector<Exiv2::byte> large(30000);
    note(io.seek(100, Exiv2::BasicIo::beg));
    note(io.read(large.data(), 20000));
    seen.push_back(long(std::accumulate(large.begin(), large.end(), 0u)));
    note(io.seek(16380, Exiv2::BasicIo::beg));
    note(io.read(bytes, 8));
    seen.insert(seen.end(), bytes, bytes + 8);
    note(io.getb());
    note(io.open());
    note(io.read(5).size_);
    note(long(io.size()));
    seen.push_back(io.close());
    return seen;
}

class DescriptorIoAnswers : public testing::TestWithParam<std::size_t> {};

TEST_P(DescriptorIoAnswers, asExiv2sFileReaderDoes)
{
    TempDir dir;
    std::string content;
    for (std::size_t i = 0; i < GetParam(); ++i)
        content += char('0' + i * 7 % 75);
    const std::string path = dir.write("file.bin", content);
    Exiv2::FileIo own(path);
    const RegularFile file(path);
    ASSERT_EQ(file.status(), RegularFile::Status::opened);
    DescriptorIo ours(file, path);
    const std::vector<long> expected = walk(own), seen = walk(ours);
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t k = 0; k < seen.size(); ++k)
        EXPECT_EQ(seen[k], expected[k]) << "answer " << k;
    // A damaged length is refused before its room is taken, by both.
    own.open();
    ours.open();
    EXPECT_THROW(own.read(long(GetParam()) + 1), Exiv2::Error);
    EXPECT_THROW(ours.read(long(GetParam()) + 1), Exiv2::Error);
    EXPECT_THROW(ours.read(-1), Exiv2::Error);
}

// A file shorter than the window read ahead, and one that spans a few.
INSTANTIATE_TEST_SUITE_P(Sizes, DescriptorIoAnswers, testing::Values(10, 40000));

// The date exiv2's own reader finds in a file by its name, in the order phototaken prefers,
// as its digits; empty when it finds none or cannot read the file.
std::string digitsByName(const std::string &path)
{
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        std::string text;
        const Exiv2::ExifData &exif = image->exifData();
        for (const char *key : {"Exif.Photo.DateTimeOriginal", "Exif.Photo.DateTimeDigitized"})
            if (const auto found = exif.findKey(Exiv2::ExifKey(key));
                text.empty() && found != exif.end())
                text = found->toString();
        const Exiv2::XmpData &xmp = image->xmpData();
        if (const auto found = xmp.findKey(Exiv2::XmpKey("Xmp.xmp.CreateDate"));
            text.empty() && found != xmp.end())
            text = found->toString();
        std::string digits;
        for (const char c : text)
            if (c >= '0' && c <= '9')
                digits += c;
        return digits.substr(0, 14);
    } catch (...) {
        return {};
    }
}

std::string digitsRead(const std::string &path)
{
    std::tm when{};
    if (phototaken::read(path, when) != phototaken::Source::taken)
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", when.tm_year + 1900,
                  when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    return text;
}

// Formats exiv2 reads whole (TIFF, mapped into memory), in segments (JPEG) or in chunks
// (PNG); the same cut short at several places and spoilt, and files of no image at all.
TEST(DescriptorIo, photoDatesAreTheOnesExiv2ReadsByName)
{
    TempDir dir;
    std::vector<std::string> paths;
    const std::pair<const char *, int> kinds[] = {{"photo.jpg", Exiv2::ImageType::jpeg},
                                                  {"photo.tif", Exiv2::ImageType::tiff},
                                                  {"photo.png", Exiv2::ImageType::png}};
    // exiv2 makes no TIFF file from nothing: one of a single entry to add to.
    const char tiff[] = "II*\0\x08\0\0\0\x01\0\x00\x01\x03\0\x01\0\0\0\x01\0\0\0\0\0\0\0";
    dir.write("photo.tif", std::string(tiff, sizeof tiff - 1));
    for (const auto &[name, type] : kinds) {
        const std::string path = dir.path(name);
        Exiv2::Image::AutoPtr made = type == Exiv2::ImageType::tiff
                                         ? Exiv2::ImageFactory::open(path)
                                         : Exiv2::ImageFactory::create(type, path);
        made->exifData()["Exif.Image.Model"] = "Test camera";
        made->exifData()["Exif.Photo.DateTimeDigitized"] = "2021:02:03 04:05:06";
        made->xmpData()["Xmp.xmp.CreateDate"] = "2020-01-02T03:04:05";
        made->writeMetadata();
        paths.push_back(path);
        const std::string bytes = readAll(path);
        for (const std::size_t keep : {bytes.size() / 4, bytes.size() / 2, bytes.size() - 1}) {
            paths.push_back(dir.write(std::to_string(keep) + "cut-" + name, bytes.substr(0, keep)));
        }
        std::string spoilt = bytes;
        for (std::size_t at = 4; at < spoilt.size(); at += 7)
            spoilt[at] = char(0xff);
        paths.push_back(dir.write(std::string("spoilt-") + name, spoilt));
    }
    paths.push_back(dir.write("empty.jpg", ""));
    paths.push_back(dir.write("text.jpg", "not a photo at all\n"));
    int taken = 0;
    for (const std::string &path : paths) {
        const std::string expected = digitsByName(path);
        EXPECT_EQ(digitsRead(path), expected) << path;
        taken += expected.empty() ? 0 : 1;
    }
    EXPECT_GE(taken, 3) << "every whole photo has a date";
}

} // namespace
