/*
 * Finds and opens the shared module that holds the tag and photo date readers, and forwards the
 * engine's calls to it. The first call to readTagLibTag() or readPhotoDate() makes readers() build
 * the candidate paths, try them in order and keep the outcome in a function static, which later
 * calls reuse, a failure included. Entry points are looked up by name and cast, so the strings and
 * the signatures in Readers must match what the module exports. With no module loaded, the tag
 * call answers -2 and the date call false.
 */
#include "engine/readermodule.h"

#include "engine/photodate.h"
#include "engine/taglibreader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

namespace readermodule {

namespace {

std::string programDirectory()
{
    std::string path(4096, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0)
            return {};
        // readlink() cuts a long target without an error, so a result that fills the buffer counts
        // as cut: 4096 bytes returned into 4096 double the buffer and ask again.
        if (std::size_t(n) < path.size()) {
            path.resize(std::size_t(n));
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The folders the dynamic loader searches for the program's libraries, its run path among them.
// dlopen() of a bare name would search them too, but as seen from its caller, which under a
// sanitizer is the sanitizer's library.
std::vector<std::string> searchFolders()
{
    std::vector<std::string> folders;
    void *program = ::dlopen(nullptr, RTLD_NOW);
    Dl_serinfo size;
    if (!program || ::dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0)
        return folders;
    // The folder list is of variable length, so its size is asked for first. Elements of
    // max_align_t keep the buffer aligned for Dl_serinfo, and the extra one makes up for the
    // division rounding down.
    std::vector<std::max_align_t> room(size.dls_size / sizeof(std::max_align_t) + 1);
    auto *info = reinterpret_cast<Dl_serinfo *>(room.data());
    *info = size;
    // The loader wants the size and count set in the very buffer it fills, hence the second size
    // request before the list itself.
    if (::dlinfo(program, RTLD_DI_SERINFOSIZE, info) != 0 ||
        ::dlinfo(program, RTLD_DI_SERINFO, info) != 0)
        return folders;
    // dls_name points into room, so the names are copied out before it is freed.
    for (unsigned i = 0; i < info->dls_cnt; ++i)
        folders.emplace_back(info->dls_serpath[i].dls_name);
    return folders;
}

} // namespace

std::vector<std::string> candidates()
{
    std::vector<std::string> paths;
    if (const std::string here = programDirectory(); !here.empty())
        paths.push_back(here + "/" QUILLET_READERS_FROM_PROGRAM "/" QUILLET_READERS_NAME);
    paths.push_back(QUILLET_READERS_INSTALLED "/" QUILLET_READERS_NAME);
    for (const std::string &folder : searchFolders())
        paths.push_back(folder + "/" QUILLET_READERS_NAME);
    return paths;
}

Readers open(const std::vector<std::string> &paths, std::string &why)
{
    why.clear();
    for (const std::string &path : paths) {
        // Kept open for the life of the process: readers may run until its end.
        void *module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            if (const char *error = ::dlerror())
                why += (why.empty() ? "" : "; ") + std::string(error);
            continue;
        }
        Readers readers;
        readers.tagLib =
            reinterpret_cast<decltype(readers.tagLib)>(::dlsym(module, "quillet_read_taglib_tag"));
        readers.photoDate = reinterpret_cast<decltype(readers.photoDate)>(
            ::dlsym(module, "quillet_read_photo_date"));
        // A library that opens but lacks either entry point is noted in why and closed again, and
        // the search goes on.
        if (readers.loaded())
            return readers;
        why += (why.empty() ? "" : "; ") + path + ": not the readers' module";
        ::dlclose(module);
    }
    return {};
}

const Readers &readers()
{
    // The static is initialised once even when several threads arrive together; the others wait,
    // so the search and its message are not repeated.
    static const Readers opened = [] {
        std::string why;
        const Readers found = open(candidates(), why);
        if (!found.loaded())
            std::fprintf(stderr,
                         "Quillet: the tag and date readers could not be loaded (%s): tags other "
                         "than ID3v1 and dates taken of photos are not read\n",
                         why.c_str());
        return found;
    }();
    return opened;
}

} // namespace readermodule

// The engine's side of the two readers: through the module, or nothing read without it.
int readTagLibTag(const RegularFile &file, const std::string &path, TagFields &fields)
{
    const readermodule::Readers &readers = readermodule::readers();
    return readers.loaded() ? readers.tagLib(file, path, fields) : -2;
}

bool readPhotoDate(const RegularFile &file, const std::string &path, std::tm &tm)
{
    const readermodule::Readers &readers = readermodule::readers();
    return readers.loaded() && readers.photoDate(file, path, tm);
}
