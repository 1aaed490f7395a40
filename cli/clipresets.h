#pragma once

#include "cli/clioptions.h"
#include "cli/clirunner.h"

#include <string>

// --list-presets and --save-preset NAME CONTROL; returns the exit status.
int runPresetCommand(const CliOptions &options, const CliStreams &streams);

// The control string saved under name; false, with a line on the error stream, when there is
// no such preset.
bool presetControlString(const std::string &name, const CliStreams &streams,
                         std::string &controlString);
