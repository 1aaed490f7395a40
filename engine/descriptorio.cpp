#include "engine/descriptorio.h"

#include "engine/regularfile.h"

#include <exiv2/error.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

DescriptorIo::DescriptorIo(const RegularFile &file, std::string path)
    : fd(file.descriptor()), length(file.size()), name(std::move(path))
{
}

DescriptorIo::~DescriptorIo()
{
    munmap();
}

// Opening again starts at the beginning, as a file opened anew does.
// The window read ahead stays: it holds the same descriptor's bytes.
int DescriptorIo::open()
{
    munmap();
    position = 0;
    atEnd = false;
    failed = false;
    return 0;
}

int DescriptorIo::close()
{
    return munmap();
}

long DescriptorIo::readAt(std::int64_t at, Exiv2::byte *into, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, into + done, count - done, off_t(at + std::int64_t(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failed = true;
        if (n <= 0)
            break;
        done += std::size_t(n);
        // Short at the end the file had when opened: no second call to hear it ends there.
        if (at + std::int64_t(done) >= length)
            break;
    }
    return long(done);
}

// exiv2 walks a JPEG file a byte or a segment header at a time: small reads come from a window
// of the file read ahead, as stdio's buffer served them, large ones straight into place.
long DescriptorIo::read(Exiv2::byte *buffer, long count)
{
    long done = 0;
    while (done < count) {
        if (position >= windowStart && position < windowStart + windowSize) {
            const auto offset = std::size_t(position - windowStart);
            const long n = std::min(count - done, long(std::size_t(windowSize) - offset));
            std::memcpy(buffer + done, window.get() + offset, std::size_t(n));
            done += n;
            position += n;
            continue;
        }
        if (count - done >= long(windowBytes)) {
            const long n = readAt(position, buffer + done, std::size_t(count - done));
            done += n;
            position += n;
            break;
        }
        if (!window)
            window.reset(new Exiv2::byte[windowBytes]); // not cleared: every byte used is read
        windowStart = position;
        windowSize = readAt(position, window.get(), windowBytes);
        if (windowSize <= 0)
            break;
    }
    // As stdio's: the end is marked by a read that asks for more than is left.
    if (done < count)
        atEnd = true;
    return done;
}

Exiv2::DataBuf DescriptorIo::read(long count)
{
    // A damaged length asks for more than the file holds: refused before the room is taken.
    if (count < 0 || std::int64_t(count) > length)
        throw Exiv2::Error(Exiv2::kerInvalidMalloc);
    Exiv2::DataBuf buffer(count);
    buffer.size_ = read(buffer.pData_, count);
    return buffer;
}

int DescriptorIo::getb()
{
    Exiv2::byte b = 0;
    return read(&b, 1) == 1 ? b : EOF;
}

void DescriptorIo::transfer(Exiv2::BasicIo &)
{
    throw Exiv2::Error(Exiv2::kerFunctionNotSupported, "DescriptorIo::transfer");
}

// Anywhere from the start on, past the end too, as fseek allows; the end mark is cleared
// even by a seek before the start, which fails with -1.
int DescriptorIo::seek(long offset, Position from)
{
    std::int64_t base = 0;
    if (from == cur)
        base = position;
    else if (from == end)
        base = length;
    atEnd = false;
    if (base + offset < 0)
        return -1;
    position = base + offset;
    return 0;
}

Exiv2::byte *DescriptorIo::mmap(bool writable)
{
    if (writable)
        throw Exiv2::Error(Exiv2::kerFunctionNotSupported, "DescriptorIo::mmap");
    if (!mapped) {
        void *at = ::mmap(nullptr, std::size_t(length), PROT_READ, MAP_PRIVATE, fd, 0);
        if (at == MAP_FAILED)
            throw Exiv2::Error(Exiv2::kerCallFailed, name, std::strerror(errno), "mmap");
        mapped = at;
    }
    return static_cast<Exiv2::byte *>(mapped);
}

int DescriptorIo::munmap()
{
    if (mapped && ::munmap(mapped, std::size_t(length)) != 0)
        return 1;
    mapped = nullptr;
    return 0;
}
