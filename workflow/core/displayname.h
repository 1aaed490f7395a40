#pragma once

#include <QString>

#include <string>
#include <string_view>

// A file name's bytes as text for the screen, one rule wherever a name is shown:
//   - bytes that are not part of valid UTF-8, C0 controls (tab and newline too), DEL, the
//     C1 controls U+0080..U+009F, the line and paragraph separators and the characters drawn
//     as nothing or that turn the text's direction (default-ignorable code points: U+200B..
//     U+200F, U+202A..U+202E, U+2060..U+206F, U+FEFF, variation selectors and others) appear
//     as \xNN, one per byte, NN upper-case hex;
//   - a backslash appears as \\;
//   - everything else appears as it is.
// So "evil\nsecond.txt" shows as evil\x0Asecond.txt, "a\u202Etxt.exe" as a\xE2\x80\xAEtxt.exe,
// the byte 0xE9 as \xE9 and the four characters \xE9 as \\xE9: the text reads back to
// exactly one byte sequence.
QString displayName(std::string_view bytes);

// The bytes a display text stands for: displayNameBytes(displayName(b)) == b for every b.
// For typed text, \\ is a backslash and \xNN (either case) the byte NN; a backslash that
// starts neither stands for itself, and all other text is taken as UTF-8.
std::string displayNameBytes(const QString &text);

// displayName as UTF-8, for a terminal.
std::string displayNameUtf8(std::string_view bytes);
// The same appended to out, for a table of many rows.
void appendDisplayNameUtf8(std::string &out, std::string_view bytes);

// A text that is no file name (a control string, a preset's name) for a terminal: as it is
// where the display rule would change nothing but its backslashes, which such texts use for
// quoting of their own; otherwise all of it through the display rule, so that it still reads
// back to exactly one byte sequence.
std::string displayTextUtf8(std::string_view bytes);
