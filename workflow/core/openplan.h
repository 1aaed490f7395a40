#pragma once

#include <string>
#include <vector>

// What the program does with the paths it is started with (file-system bytes):
//
//   quillet ~/music                     read ~/music/, every entry selected
//   quillet ~/a/x.mp3 ~/a/y.mp3 ~/b/z   read ~/a/ then append ~/b/, only x, y and z selected
//   quillet /no/such/path               nothing read; the path is reported as missing
//
// Relative paths are taken from the working directory. Directories end in "/", as the folder
// tree spells them, so the entries read carry the same directory either way.
struct OpenPlan {
    struct Read {
        std::string directory;
        // A directory given itself: all its entries are selected, not only named files.
        bool wholeDirectory = false;
        std::vector<std::string> names;
    };
    // Paths that name nothing on disk, as given.
    std::vector<std::string> missing;
    // One read per directory, in the order the paths first name it.
    std::vector<Read> reads;

    // Whether an entry read from `directory` is one the paths asked for (an entry of a whole
    // directory's subdirectory, as a recursive read lists it, included).
    bool selects(const std::string &directory, const std::string &name) const;
};

OpenPlan planOpen(const std::vector<std::string> &paths, const std::string &workingDirectory);
