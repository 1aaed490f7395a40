#pragma once

#include <ctime>
#include <string>
#include <vector>

class RegularFile;
struct TagFields;

// TagLib and exiv2 cost every start of the programs milliseconds to load and relocate; the tag
// and date readers that use them live in a module of their own, opened when the first tag
// other than ID3v1, or the first photo date, is read.
namespace readermodule {

// The module's entry points: readTagLibTag() and readPhotoDate().
struct Readers {
    int (*tagLib)(const RegularFile &, const std::string &, TagFields &) = nullptr;
    bool (*photoDate)(const RegularFile &, const std::string &, std::tm &) = nullptr;
    bool loaded() const { return tagLib && photoDate; }
};

// Where the module is looked for, in order: where it is installed relative to the program (a
// moved prefix still works), where it was installed, then in the folders the program's
// libraries are looked for (the build tree's run path among them).
std::vector<std::string> candidates();

// The readers of the first candidate that opens as the module; none, and why, when none does.
Readers open(const std::vector<std::string> &paths, std::string &why);

// The process's readers, opened once; without the module, no tag other than ID3v1 and no
// photo date is read, as standard error says once.
const Readers &readers();

} // namespace readermodule
