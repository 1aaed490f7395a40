#pragma once

// Real audio files for the tag tests: a short tone written as WAV, encoded by the Debian
// encoders, tagged by TagLib. The M4A file is made once and kept beside the tests (tone.m4a),
// as no MP4 encoder is a test dependency.

#include <taglib/apetag.h>
#include <taglib/fileref.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

#ifndef QUILLET_M4A_FIXTURE
#define QUILLET_M4A_FIXTURE QUILLET_TEST_DATA "/../engine/tone.m4a"
#endif

namespace audio {

enum class Format { mp3, flac, vorbis, opus, m4a };

// The encoder that makes a format, or nullptr for the kept M4A file.
inline const char *encoder(Format format)
{
    switch (format) {
    case Format::mp3:
        return "lame";
    case Format::flac:
        return "flac";
    case Format::vorbis:
        return "oggenc";
    case Format::opus:
        return "opusenc";
    case Format::m4a:
        break;
    }
    return nullptr;
}

inline bool onPath(const std::string &program)
{
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t begin = 0;
    while (begin <= dirs.size()) {
        std::size_t end = dirs.find(':', begin);
        if (end == std::string::npos)
            end = dirs.size();
        const std::filesystem::path candidate =
            std::filesystem::path(dirs.substr(begin, end - begin)) / program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        begin = end + 1;
    }
    return false;
}

// Empty when the format can be made here, else why not. scripts/install-deps.sh installs every
// encoder, so a test that lacks one fails with this rather than skip.
inline std::string missingTool(Format format)
{
    const char *program = encoder(format);
    if (!program || onPath(program))
        return {};
    return std::string(program) + " is not installed (Debian packages lame, flac, vorbis-tools, " +
           "opus-tools; scripts/install-deps.sh installs them)";
}

// Tenths of a second of 440 Hz, 44.1 kHz mono, 16-bit.
inline std::string wavTone(std::uint32_t tenths = 1)
{
    const std::uint32_t rate = 44100, samples = rate / 10 * tenths, dataBytes = samples * 2;
    std::string wav;
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int k = 0; k < bytes; ++k)
            wav += char((value >> (8 * k)) & 0xFF);
    };
    wav += "RIFF";
    put(36 + dataBytes, 4);
    wav += "WAVEfmt ";
    put(16, 4);
    put(1, 2); // PCM
    put(1, 2); // mono
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    wav += "data";
    put(dataBytes, 4);
    for (std::uint32_t i = 0; i < samples; ++i)
        put(std::uint16_t(std::int16_t(8000 * std::sin(2 * M_PI * 440 * i / rate))), 2);
    return wav;
}

inline bool run(std::vector<std::string> args)
{
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Writes an untagged file of the format at path, of a tone that lasts tenths of a second (the
// M4A file has its own); false when the encoder failed.
inline bool makeFile(Format format, const std::string &path, std::uint32_t tenths = 1)
{
    if (format == Format::m4a) {
        std::error_code error;
        std::filesystem::copy_file(QUILLET_M4A_FIXTURE, path,
                                   std::filesystem::copy_options::overwrite_existing, error);
        return !error;
    }
    const std::string wav = path + ".wav";
    std::ofstream(wav, std::ios::binary) << wavTone(tenths);
    bool made = false;
    switch (format) {
    case Format::mp3:
        made = run({"lame", "--quiet", wav, path});
        break;
    case Format::flac:
        made = run({"flac", "--silent", "--force", "-o", path, wav});
        break;
    case Format::vorbis:
        made = run({"oggenc", "--quiet", "-o", path, wav});
        break;
    case Format::opus:
        made = run({"opusenc", "--quiet", wav, path});
        break;
    case Format::m4a:
        break;
    }
    std::filesystem::remove(wav);
    return made;
}

// The fields of a tag, by TagLib's property names (ARTIST, TITLE, ALBUM, DATE, COMMENT,
// TRACKNUMBER).
using Fields = std::vector<std::pair<const char *, std::string>>;

inline TagLib::PropertyMap properties(const Fields &fields)
{
    TagLib::PropertyMap map;
    for (const auto &[key, value] : fields)
        map.replace(key, TagLib::StringList(TagLib::String(value, TagLib::String::UTF8)));
    return map;
}

// The tag kinds an MP3 file can carry.
enum class Mp3Kind { id3v23, id3v24, ape };

inline bool tagMp3(const std::string &path, Mp3Kind kind, const Fields &fields)
{
    TagLib::MPEG::File file(path.c_str(), false);
    if (!file.isValid())
        return false;
    if (kind == Mp3Kind::ape) {
        file.APETag(true)->setProperties(properties(fields));
        return file.save(TagLib::MPEG::File::APE, TagLib::File::StripOthers);
    }
    file.ID3v2Tag(true)->setProperties(properties(fields));
    return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers,
                     kind == Mp3Kind::id3v23 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4,
                     TagLib::File::DoNotDuplicate);
}

// Any format through TagLib's own choice of tag (Vorbis comments, MP4 atoms, ID3v2.4).
inline bool tagFile(const std::string &path, const Fields &fields)
{
    TagLib::FileRef file(path.c_str(), false);
    if (file.isNull())
        return false;
    file.file()->setProperties(properties(fields));
    return file.save();
}

// An ID3v2.2 tag, which TagLib reads but does not write: three-letter frames, Latin-1 text.
inline std::string id3v22(const Fields &fields)
{
    std::string frames;
    for (const auto &[key, value] : fields) {
        const std::string id = key == std::string("TITLE")         ? "TT2"
                               : key == std::string("ARTIST")      ? "TP1"
                               : key == std::string("ALBUM")       ? "TAL"
                               : key == std::string("DATE")        ? "TYE"
                               : key == std::string("TRACKNUMBER") ? "TRK"
                                                                   : "";
        if (id.empty())
            continue;
        const std::size_t size = value.size() + 1;
        frames += id;
        frames += char(size >> 16);
        frames += char(size >> 8);
        frames += char(size);
        frames += '\0'; // Latin-1
        frames += value;
    }
    const std::size_t size = frames.size();
    std::string tag = "ID3";
    tag += '\x02';
    tag += '\0';
    tag += '\0';
    for (int shift : {21, 14, 7, 0})
        tag += char((size >> shift) & 0x7F);
    return tag + frames;
}

} // namespace audio
