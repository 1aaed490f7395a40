#pragma once

#include "workflow/core/sortorder.h"

#include <string>
#include <vector>

// What the command line asked for.
struct CliOptions {
    enum class Color { Auto, Always, Never };

    std::string controlString;
    std::vector<std::string> paths; // bytes as given; empty: the current directory
    bool recursive = false;
    // --sort KEY and --reverse: the entries put in that order first; without either, the
    // order of the PATHs and of each directory's listing.
    bool hasSort = false;
    SortOrder sort;
    bool numberPerDirectory = false; // the counter restarts in each directory
    bool hasFilter = false;
    std::string filter;
    bool nullSeparated = false; // PATHs come from standard input, each ended by NUL
    bool print0 = false;
    bool execute = false;
    bool skipConflicts = false;
    bool overwrite = false;
    bool undo = false;
    bool history = false;
    bool help = false;
    bool version = false;
    Color color = Color::Auto;
    bool json = false; // the dry run, --history or --undo's dry run as one JSON document
    // --preset NAME in place of a control string; --list-presets; --save-preset NAME CONTROL.
    bool hasPreset = false;
    std::string preset;
    bool listPresets = false;
    bool savePreset = false;
    // --from-map FILE ("-": standard input): old and new names from a map, not a control string.
    bool hasMap = false;
    std::string mapFile;
    // --edit[=CONTROL] [PATH...]: new names edited as text.
    bool edit = false;
    bool hasEditControl = false;
};

struct CliParse {
    bool ok = false;
    std::string error; // the usage error, without the program's name
    CliOptions options;
};

// Parses the arguments after the program's name. Short options may be grouped ("-rx"),
// "-f" and "--filter" take the next argument or an attached one, "--" ends the options.
CliParse parseCliArguments(const std::vector<std::string> &args);

const char *cliUsageText();
