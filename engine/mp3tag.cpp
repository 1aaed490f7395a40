/*
 * Reads the 128 bytes at the end of a file and cuts them at fixed offsets into text fields. The
 * overload for a path opens the file and passes a refusal on; the other does the parsing. Both
 * reset the object first, so nothing from an earlier file survives, and present turns true only
 * after the last field is trimmed.
 */
#include "engine/mp3tag.h"

#include "engine/regularfile.h"

#include <cstdint>

namespace {

constexpr std::size_t trailerSize = 128;

std::string field(const std::string &trailer, std::size_t offset, std::size_t width)
{
    const char *begin = trailer.data() + offset;
    std::size_t n = 0;
    while (n < width && begin[n] != '\0')
        ++n;
    return std::string(begin, n);
}

} // namespace

int Mp3Tag::readFrom(std::string_view path)
{
    *this = Mp3Tag();
    const RegularFile file{std::string(path)};
    if (const int refused = file.refusal(path))
        return refused;
    return readFrom(file);
}

int Mp3Tag::readFrom(const RegularFile &file)
{
    *this = Mp3Tag();
    const auto size = file.size();
    if (size < std::int64_t(trailerSize))
        return -2;
    std::string trailer(trailerSize, '\0');
    if (file.readAt(size - std::int64_t(trailerSize), trailerSize, trailer.data()) != trailerSize)
        return -2;
    header = field(trailer, 0, 3);
    if (header != "TAG")
        return -2;
    title = field(trailer, 3, 30);
    artist = field(trailer, 33, 30);
    album = field(trailer, 63, 30);
    year = field(trailer, 93, 4);
    comment = field(trailer, 97, 30);
    // A zero at byte 28 of the comment makes byte 29 the track number; the comment, cut at that
    // zero or an earlier one, cannot contain it. Otherwise track stays 0.
    if (trailer[97 + 28] == 0)
        track = static_cast<unsigned char>(trailer[97 + 29]);
    for (std::string *text : {&artist, &title, &year, &album, &comment})
        trimTrailingBlanks(*text);
    present = true;
    return 1;
}

void Mp3Tag::trimTrailingBlanks(std::string &text)
{
    std::size_t n = text.size();
    while (n > 1 && text[n - 1] == ' ')
        --n;
    text.resize(n);
}
