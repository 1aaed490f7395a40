#pragma once

#include "cli/cliplan.h"
#include "cli/clirunner.h"

#include <string>
#include <string_view>
#include <vector>

// New names that come from elsewhere than a control string (a name map, edited lines), for
// the same decision and plan: one per entry, in row order.
struct CliNewNames {
    bool ok = false;
    CliExit status = CliUsage;       // when not ok
    std::vector<std::string> errors; // why not, one line each, without the program's name
    CliEntries entries;
    std::vector<std::string> names;
};

// The name a line of display text stands for (the display rule's escapes: \xNN, \\). False for
// a line that is not UTF-8 or holds a control character as it is: such text did not come from
// the display rule, and would not read back to the name the user sees.
bool nameFromLine(std::string_view line, std::string &name);

// The pieces of text between separators; a last separator ends the last piece.
std::vector<std::string_view> splitText(std::string_view text, char separator);

// All of a stream's bytes into all; false with errno set when a read failed, so that a cut-short
// list is never taken for the whole of it.
bool readAll(std::FILE *in, std::string &all);
