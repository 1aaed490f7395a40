#include "engine/descriptorio.h"

#include "engine/regularfile.h"

#include <exiv2/error.hpp>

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

long DescriptorIo::read(Exiv2::byte *buffer, long count)
{
    if (count <= 0)
        return 0;
    long done = 0;
    while (done < count) {
        const ssize_t n =
            ::pread(fd, buffer + done, std::size_t(count - done), off_t(position + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failed = true;
        if (n <= 0)
            break;
        done += long(n);
    }
    position += done;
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
