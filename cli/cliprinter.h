#pragma once

#include "cli/cliplan.h"

#include <cstdio>
#include <string>

// The word of a row's status and why, as the table shows them.
const char *statusWord(RowStatus status);
std::string reasonText(const CliEntries &entries, const CliPlan &plan, std::size_t row);
// "old → new" (or the old path alone), names shown with non-UTF-8 bytes as \xNN.
std::string rowText(const CliEntries &entries, const CliPlan &plan, std::size_t row);

// One line per row: status, old path → new name, the reason in parentheses.
void printTable(std::FILE *out, const CliEntries &entries, const CliPlan &plan, bool color);
// "old-path NUL new-path NUL" for every row that gets a new name; the bytes as on disk, and
// each path with its directory ("./-x", never "-x").
void printPairs(std::FILE *out, const CliEntries &entries, const CliPlan &plan);
