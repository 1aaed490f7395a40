/*
 * Turns a plan into text: a table for people, one line per row, and NUL-separated path pairs for
 * programs. One row index looks into both the entries and the plan, so the two must describe the
 * same rows. A table line is put together from the status word, the paths and the reason, by the
 * helpers that also serve callers who want the text of a single row. Output is collected in
 * strings and written in bulk; a long table is formatted on several threads but written by the
 * calling one.
 */
#include "cli/cliprinter.h"

#include "workflow/core/displayname.h"
#include "workflow/core/reason.h"
#include "workflow/core/rownote.h"
#include "workflow/core/workerpool.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <vector>

namespace {

const char *colorOf(RowStatus status)
{
    switch (status) {
    case RowStatus::Ok:
        return "\033[32m";
    case RowStatus::Unchanged:
        return "\033[2m";
    case RowStatus::Conflict:
        return "\033[33m";
    case RowStatus::Refused:
        return "\033[31m";
    }
    return "";
}

} // namespace

const char *statusWord(RowStatus status)
{
    switch (status) {
    case RowStatus::Ok:
        return "ok";
    case RowStatus::Unchanged:
        return "unchanged";
    case RowStatus::Conflict:
        return "conflict";
    case RowStatus::Refused:
        return "refused";
    }
    return "";
}

std::string reasonText(const CliEntries &entries, const CliPlan &plan, std::size_t row)
{
    const RowDecision &d = plan.rows[row];
    switch (d.reason) {
    case Reason::None:
        return {}; // most rows: no path to make
    case Reason::SameNewName:
    case Reason::KeptName:
        // For these two reasons the text names another row's path, which d.other holds as an
        // index; the remaining reasons get the path the new name would have in the row's own
        // directory.
        return reasonTextUtf8(d.reason, entries.pathOf(std::size_t(d.other)));
    default:
        return reasonTextUtf8(d.reason, entries.pathIn(row, plan.newName(row)));
    }
}

namespace {

void appendRowText(std::string &line, const CliEntries &entries, const CliPlan &plan,
                   std::size_t row)
{
    appendDisplayNameUtf8(line, entries.pathOf(row));
    // An unchanged row shows its path alone; a conflicting or refused one still shows the name it
    // would have got.
    if (plan.rows[row].status != RowStatus::Unchanged) {
        line += " \xE2\x86\x92 "; // →
        appendDisplayNameUtf8(line, plan.newName(row));
    }
}

} // namespace

std::string rowText(const CliEntries &entries, const CliPlan &plan, std::size_t row)
{
    std::string text;
    appendRowText(text, entries, plan, row);
    return text;
}

namespace {

// Rows go out in large pieces: a terminal's line buffering would write each on its own.
constexpr std::size_t chunkBytes = 1 << 16;
// A large table is made in blocks of rows, each shared out over the pool and written in order
// before the next: the text of a few blocks at most is held, however long the table.
constexpr std::size_t blockRows = 1 << 15;
constexpr std::size_t rowsPerSlice = 2048;

void appendTableRow(std::string &line, const CliEntries &entries, const CliPlan &plan,
                    std::size_t row, bool color)
{
    const RowStatus status = plan.rows[row].status;
    if (color)
        line += colorOf(status);
    const std::string_view word = statusWord(status);
    line += word;
    if (color)
        line += "\033[0m";
    // Pads the word to eleven columns: "unchanged", the longest with 9 letters, still leaves 2
    // spaces and "ok" gets 9. A word longer than 11 would make the unsigned difference wrap to a
    // huge count. The escape sequences are not counted, as they take no room on the screen.
    line.append(11 - word.size(), ' ');
    appendRowText(line, entries, plan, row);
    const std::string reason = reasonText(entries, plan, row);
    // A note blocks nothing: it follows the reason, in parentheses of its own.
    for (const std::string &said : {reason, noteTextUtf8(plan.notesOf(row))}) {
        if (said.empty())
            continue;
        line += "  (";
        line += said;
        line += ')';
    }
    line += '\n';
}

} // namespace

void printTable(std::FILE *out, const CliEntries &entries, const CliPlan &plan, bool color)
{
    const std::size_t n = plan.rows.size();
    // Below 4096 rows there are fewer than two full slices, so the calling thread formats them all
    // and the pool is not used.
    if (n < 2 * rowsPerSlice) {
        std::string line;
        for (std::size_t row = 0; row < n; ++row) {
            if (line.size() >= chunkBytes) {
                std::fwrite(line.data(), 1, line.size(), out);
                line.clear();
            }
            appendTableRow(line, entries, plan, row, color);
        }
        std::fwrite(line.data(), 1, line.size(), out);
        return;
    }
    WorkerPool &pool = WorkerPool::shared();
    std::vector<std::string> pieces(
        std::min<std::size_t>(pool.size() * 2, blockRows / rowsPerSlice));
    for (std::size_t first = 0; first < n; first += blockRows) {
        const std::size_t rows = std::min(blockRows, n - first);
        // A block of 5000 rows gives 5000 / 2048 = 2 slices, rows 0 to 2499 and 2500 to 4999; a
        // last block of 100 rows gives 0, raised to 1. The upper limit keeps s a valid index into
        // pieces.
        const std::size_t slices = std::clamp<std::size_t>(rows / rowsPerSlice, 1, pieces.size());
        pool.run(slices, [&](std::size_t s) {
            // Each slice has a string of its own, so the threads need no lock.
            std::string &piece = pieces[s];
            piece.clear();
            for (std::size_t row = first + rows * s / slices; row < first + rows * (s + 1) / slices;
                 ++row)
                appendTableRow(piece, entries, plan, row, color);
        });
        for (std::size_t s = 0; s < slices; ++s)
            std::fwrite(pieces[s].data(), 1, pieces[s].size(), out);
    }
}

void printPairs(std::FILE *out, const CliEntries &entries, const CliPlan &plan)
{
    std::string chunk;
    for (std::size_t row = 0; row < plan.rows.size(); ++row) {
        if (plan.rows[row].status != RowStatus::Ok)
            continue;
        chunk += entries.fullPathIn(row, entries.names[row]);
        chunk += '\0';
        chunk += entries.fullPathIn(row, plan.newName(row));
        chunk += '\0';
        if (chunk.size() >= chunkBytes) {
            std::fwrite(chunk.data(), 1, chunk.size(), out);
            chunk.clear();
        }
    }
    std::fwrite(chunk.data(), 1, chunk.size(), out);
}
