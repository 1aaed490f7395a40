#pragma once

#include "cli/cliplan.h"
#include "workflow/core/numbering.h"
#include "workflow/core/sortorder.h"

// Puts the entries in order, wherever their directories are (see SortOrder).
void orderEntries(CliEntries &entries, SortOrder order);

// Gives each entry the counter that restarts in each directory.
void numberPerDirectory(CliEntries &entries);
