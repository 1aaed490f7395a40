#pragma once

#include <cstdint>
#include <string>

class QString;

// What a row's new name should tell the user that blocks nothing: no conflict, no question.
// One set of bits per row, beside the marks.
enum RowNote : std::uint8_t {
    // A date-taken element found no date in the file and wrote its modification time.
    NoteFileDate = 1,
};

// The notes' texts, one line each; translated where a catalogue is installed.
QString noteText(std::uint8_t notes);
// The same for a terminal: UTF-8, the lines joined by "; ".
std::string noteTextUtf8(std::uint8_t notes);
