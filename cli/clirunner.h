#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

// Where a command line reads and writes, so that tests can run it in-process.
struct CliStreams {
    std::FILE *in = stdin;
    std::FILE *out = stdout;
    std::FILE *err = stderr;
    bool outIsTerminal = false;                    // colour for --color=auto
    bool errIsTerminal = false;                    // progress
    std::chrono::milliseconds progressAfter{1000}; // no progress for a run shorter than this
    const std::atomic<bool> *stop = nullptr; // set from SIGINT: stop where no entry is in between
    // main(): once a run has ended, recorded and told, the process ends without freeing its
    // tables, which takes a good part of the time after a large run's last rename.
    bool exitAfterRun = false;
};

enum CliExit { CliDone = 0, CliProblems = 1, CliUsage = 2 };

// Runs one command line (the arguments after the program's name); returns the exit status.
int runCli(const std::vector<std::string> &args, const CliStreams &streams);

// Standard output flushed; a write that failed is told and turns success into a problem.
int flushOutput(int status, const CliStreams &streams);

// main(): the real streams, terminal checks and SIGINT.
int runCliMain(int argc, char **argv);
