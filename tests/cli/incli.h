/*
 * Captures what a command line prints and returns. runCli reads a temporary file and writes to two
 * memory streams, and the bytes come back in a Result with the status.
 */
#pragma once

#include "cli/clirunner.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a command line in-process, standard input from `input`.
inline Result cli(const std::vector<std::string> &args, const std::string &input = {},
                  bool terminal = false, bool quickProgress = false)
{
    char *outData = nullptr, *errData = nullptr;
    std::size_t outSize = 0, errSize = 0;
    CliStreams s;
    s.out = open_memstream(&outData, &outSize);
    s.err = open_memstream(&errData, &errSize);
    s.in = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), s.in);
    std::rewind(s.in);
    s.outIsTerminal = terminal;
    s.errIsTerminal = terminal;
    if (quickProgress)
        s.progressAfter = std::chrono::milliseconds(100);
    Result r;
    r.status = runCli(args, s);
    // open_memstream settles its pointer and size only on a flush or close, so both streams are
    // closed before their buffers are copied.
    std::fclose(s.out);
    std::fclose(s.err);
    std::fclose(s.in);
    r.out.assign(outData, outSize);
    r.err.assign(errData, errSize);
    std::free(outData);
    std::free(errData);
    return r;
}
