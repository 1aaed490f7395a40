#pragma once

#include "cli/cliplan.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The engine's new name of every entry, counters from 0 in row order, as one engine walking
// the entries gives them. Large lists (and smaller ones whose control string reads tags from
// the files) are shared out in slices over the window's pool, one engine per slice. The names
// go into names, one a row. False, with the reason, when the engine refuses the control
// string: the reason of the first refused row. With notes, each row's RowNote bits go there, or
// nothing when no row has one.
bool newNamesOf(const CliEntries &entries, std::string_view controlString, NameList &names,
                ControlStringProblem &problem, std::vector<std::uint8_t> *notes = nullptr);
