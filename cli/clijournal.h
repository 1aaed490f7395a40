#pragma once

#include "cli/clioptions.h"
#include "cli/clirunner.h"
#include "workflow/core/planexecutor.h"

#include <memory>
#include <string>

// The journal an executed run is recorded in; null while this build has none, and the run
// then goes unrecorded.
// notice says so when a damaged journal was set aside.
std::unique_ptr<RunJournal> openCliJournal(const std::string &controlString, std::string &error,
                                           std::string &notice);

// --undo and --history; returns the exit status.
int runJournalCommand(const CliOptions &options, const CliStreams &streams);
