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
// go back to back into bytes, with each one's end in ends. False, with the reason, when the
// engine refuses the control string: the reason of the first refused row. With notes, each
// row's RowNote bits go there, or nothing when no row has one.
bool newNamesOf(const CliEntries &entries, std::string_view controlString, std::string &bytes,
                std::vector<std::size_t> &ends, ControlStringProblem &problem,
                std::vector<std::uint8_t> *notes = nullptr);
