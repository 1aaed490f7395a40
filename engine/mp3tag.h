#pragma once

#include <string>
#include <string_view>

class RegularFile;

// The ID3v1/ID3v1.1 trailer in the last 128 bytes of a file. Fields hold the file's bytes
// (Latin-1 by convention), cut at the first zero byte and with trailing blanks removed.
struct Mp3Tag {
    bool present = false;
    int track = 0; // 0 to 255; 0 when the tag carries none
    std::string header;
    std::string year;
    std::string album;
    std::string artist;
    std::string title;
    std::string comment;

    // 1 when a tag was read; -1 when the file cannot be opened ("I can't open a .mp3 file:
    // <path>" goes to standard error); -2 when it has no tag, also when it is shorter than 128
    // bytes or is no regular file (a FIFO, a socket, a device, a directory).
    int readFrom(std::string_view path);
    // The same from a file already opened: 1 or -2.
    int readFrom(const RegularFile &file);

    // Removes trailing spaces but never the first character: "ab  " -> "ab", "   " -> " ".
    static void trimTrailingBlanks(std::string &text);
};
