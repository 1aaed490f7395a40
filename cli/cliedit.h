#pragma once

#include "cli/clinewnames.h"
#include "cli/clioptions.h"

#include <string>
#include <string_view>
#include <vector>

// The file --edit opens: one name per line in the display rule's escapes, so that a newline or
// another control character in a name cannot make two lines of one name.
std::string editText(const std::vector<std::string> &names);

struct EditedNames {
    enum class Problem { None, LineCount, BadLine };
    Problem problem = Problem::None;
    std::size_t line = 0; // the first bad line, from 1
    std::size_t lines = 0;
    std::vector<std::string> names;
};
// The names the edited text stands for: exactly `expected` lines, each reading back to a name.
EditedNames readEditedText(std::string_view text, std::size_t expected);

// $VISUAL, else $EDITOR, else vi; run through the shell, so that "code --wait" works.
std::string editorCommand();

// --edit over the gathered entries: their names (or, with a control string, their new names)
// to a temporary file, the editor, and back. Not ok, with the reasons and the exit status, when
// the editor fails or exits non-zero (1) or the lines do not give one name per entry (2).
CliNewNames namesFromEditor(const CliOptions &options, CliEntries entries);
