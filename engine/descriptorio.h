#pragma once

#include <exiv2/basicio.hpp>

#include <memory>
#include <string>

class RegularFile;

// exiv2's view of a file already opened and judged regular: reads at an offset of its own with
// pread, so that exiv2 does not open the file again (by name or through /proc) and through
// stdio, once to guess the type and again to read it. Read-only: every write fails.
// Reads, seeks and the end of the file behave as exiv2's own file reader's do.
class DescriptorIo : public Exiv2::BasicIo {
public:
    DescriptorIo(const RegularFile &file, std::string path);
    ~DescriptorIo() override;
    DescriptorIo(const DescriptorIo &) = delete;
    DescriptorIo &operator=(const DescriptorIo &) = delete;

    int open() override;
    int close() override;
    long write(const Exiv2::byte *, long) override { return 0; }
    long write(Exiv2::BasicIo &) override { return 0; }
    int putb(Exiv2::byte) override { return EOF; }
    Exiv2::DataBuf read(long count) override;
    long read(Exiv2::byte *buffer, long count) override;
    int getb() override;
    void transfer(Exiv2::BasicIo &) override;
    int seek(long offset, Position from) override;
    Exiv2::byte *mmap(bool writable = false) override;
    int munmap() override;
    long tell() const override { return long(position); }
    size_t size() const override { return size_t(length); }
    bool isopen() const override { return true; }
    int error() const override { return failed ? 1 : 0; }
    bool eof() const override { return atEnd; }
    std::string path() const override { return name; }

private:
    static constexpr std::size_t windowBytes = 16384;
    long readAt(std::int64_t at, Exiv2::byte *into, std::size_t count);

    int fd;
    std::int64_t length;
    std::string name;
    std::int64_t position = 0;
    bool atEnd = false;
    bool failed = false;
    void *mapped = nullptr;
    std::unique_ptr<Exiv2::byte[]> window;
    std::int64_t windowStart = 0;
    long windowSize = 0;
};
