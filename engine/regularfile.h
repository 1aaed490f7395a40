#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/stat.h>

// A file opened to read its tag. Only a regular file is opened and kept: a FIFO, a socket, a
// device or a directory is never waited on or read, whatever a symlink or a late swap makes of
// the name.

class RegularFile {
public:
    enum class Status { opened, cannotOpen, notRegular };

    explicit RegularFile(const std::string &path);
    // The same where the caller has just looked the path up with stat (which follows links):
    // what it found is judged, and no second lookup is made before the open.
    RegularFile(const std::string &path, const struct stat &lookedUp);
    ~RegularFile();
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    Status status() const { return state; }
    int descriptor() const { return fd; }
    std::int64_t size() const { return bytes; }
    // What fstat found of the opened file.
    const struct stat &opened() const { return info; }

    // Up to length bytes from offset into out; fewer only at the end of the file or on an error.
    std::size_t readAt(std::int64_t offset, std::size_t length, char *out) const;

    // "I can't open a .mp3 file: <path>" on standard error, the path's bytes as they are.
    static void sayCannotOpen(std::string_view path);
    // A tag reader's answer when the file gives no content to read: -1 (after the message)
    // when it could not be opened, -2 when it is no regular file; 0 when it is open.
    int refusal(std::string_view path) const;

private:
    void openJudged(const std::string &path, const struct stat &lookedUp);
    void openAndCheck(const std::string &path);

    Status state = Status::cannotOpen;
    int fd = -1;
    std::int64_t bytes = 0;
    struct stat info {};
};
