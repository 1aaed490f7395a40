#include "engine/mp3tag.h"

#include <cstdio>
#include <memory>

namespace {

constexpr long trailerSize = 128;

std::string field(const unsigned char *trailer, std::size_t offset, std::size_t width)
{
    const auto *begin = reinterpret_cast<const char *>(trailer + offset);
    std::size_t n = 0;
    while (n < width && begin[n] != '\0')
        ++n;
    return std::string(begin, n);
}

} // namespace

int Mp3Tag::readFrom(std::string_view path)
{
    *this = Mp3Tag();
    const std::string name(path);
    // A path with a zero byte names no file; fopen would open a shorter one.
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(
        name.find('\0') == std::string::npos ? std::fopen(name.c_str(), "rb") : nullptr,
        std::fclose);
    if (!file) {
        std::fputs("I can't open a .mp3 file: ", stderr);
        std::fwrite(name.data(), 1, name.size(), stderr);
        std::fputc('\n', stderr);
        return -1;
    }
    unsigned char trailer[trailerSize];
    if (std::fseek(file.get(), -trailerSize, SEEK_END) != 0 ||
        std::fread(trailer, 1, trailerSize, file.get()) != trailerSize)
        return -2;
    header = field(trailer, 0, 3);
    if (header != "TAG")
        return -2;
    title = field(trailer, 3, 30);
    artist = field(trailer, 33, 30);
    album = field(trailer, 63, 30);
    year = field(trailer, 93, 4);
    comment = field(trailer, 97, 30);
    if (trailer[97 + 28] == 0)
        track = trailer[97 + 29];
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
