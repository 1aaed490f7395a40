#pragma once

#include "cli/cliplan.h"
#include "workflow/core/journal.h"

#include <QJsonValue>

#include <cstdio>
#include <string_view>
#include <vector>

// What --json prints. Every name and path is a JSON string where its bytes are valid UTF-8,
// and otherwise an array of its bytes as numbers (0-255), so that a script gets the exact
// bytes back:  "a.txt"  or  [99, 97, 102, 233]  for the Latin-1 bytes of "café".
QJsonValue jsonBytes(std::string_view bytes);

// {"rows": [{"old", "new", "status", "reason", "message", "conflictsWith", "notes", "note"}...],
//  "counts": {...}, "problems": [...]}
void printPlanJson(std::FILE *out, const CliEntries &entries, const CliPlan &plan);
// {"runs": [{"id", "time", "files", "state", "controlString", "directories"}...]}
void printHistoryJson(std::FILE *out, const std::vector<JournalRun> &runs);
// {"run": {...}, "moves": [{"old", "new"}...], "fromTrash": [{"old", "new"}...],
//  "leftAlone": [{"path", "reason", "target", "detail"}...]}
void printUndoJson(std::FILE *out, const JournalRun &run, const JournalPlan &plan);
