#include "cli/clijournal.h"

std::unique_ptr<RunJournal> openCliJournal(const std::string &, std::string &)
{
    return nullptr;
}

int runJournalCommand(const CliOptions &, const CliStreams &streams)
{
    std::fputs("quillet-cli: the journal is not available in this build\n", streams.err);
    return CliUsage;
}
