#pragma once

#include "cli/clinewnames.h"
#include "cli/clioptions.h"

#include <string>
#include <string_view>
#include <vector>

struct MapPair {
    std::string oldPath; // relative to the working directory, or absolute
    std::string newName;
};

struct MapRead {
    std::vector<MapPair> pairs;
    std::vector<std::string> errors; // "line 3: ...", empty when the map reads
};

// A map's text. TSV: one "old<TAB>new" line per entry, both sides in the display rule's
// escapes (so a tab or newline in a name is \x09, \x0A); empty lines are skipped. NUL: "old NUL
// new NUL" as the bytes are. The new side is a name, or a path in the old one's directory as
// written ("photos/a.jpg<TAB>photos/b.jpg"), which stands for its last part.
MapRead parseNameMap(std::string_view text, bool nulSeparated);

// --from-map: the map read from its file or standard input, its entries gathered. A pair
// whose entry does not exist, or two pairs for one entry, is an error, and there are no names.
CliNewNames namesFromMap(const CliOptions &options, const CliStreams &streams);
