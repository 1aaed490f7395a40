#pragma once

// Small files with ID3v1 trailers, written by the tests into a directory of their own.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillet-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        dir = pattern;
    }
    ~TempDir() { std::filesystem::remove_all(dir); }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    // Writes bytes to a file of the directory and returns its path.
    std::string write(const std::string &name, const std::string &bytes) const
    {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string path(const std::string &name) const { return (dir / name).string(); }

private:
    std::filesystem::path dir;
};

// The 128-byte trailer: every field padded with zero bytes (or given in full by the caller).
struct Trailer {
    std::string id = "TAG";
    std::string title, artist, album, year;
    std::string comment; // up to 30 bytes, taken as they are
    char genre = 12;

    std::string bytes() const
    {
        std::string t;
        const auto put = [&](const std::string &field, std::size_t width) {
            std::string f = field.substr(0, width);
            f.resize(width, '\0');
            t += f;
        };
        put(id, 3);
        put(title, 30);
        put(artist, 30);
        put(album, 30);
        put(year, 4);
        put(comment, 30);
        t += genre;
        return t;
    }
};

// A comment of 28 bytes, a zero byte and the track: the ID3v1.1 form.
inline std::string commentWithTrack(const std::string &text, unsigned char track)
{
    std::string c = text.substr(0, 28);
    c.resize(28, '\0');
    c += '\0';
    c += static_cast<char>(track);
    return c;
}
