#pragma once

// A run over one directory whose new names come from a map, for the workflow's tests.

#include "workflow/core/planexecutor.h"
#include "workflow/core/renamerun.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <sys/stat.h>

namespace testfiles {

// Fills r with dir, one selected row per entry of names, and names' new names; names must
// outlive the run. The questions are the caller's.
inline void renameByNames(RenameRun &r, const std::string &dir,
                          const std::map<std::string, std::string> &names)
{
    struct stat st {};
    EXPECT_EQ(::stat(dir.c_str(), &st), 0);
    r.directories.push_back(PlanDirectory{dir, identityOf(st)});
    for (const auto &[from, to] : names) {
        RenameRow row;
        row.name = from;
        row.selected = true;
        r.rows.push_back(row);
    }
    r.newName = [&names](const std::string &name, const std::string &, int) {
        return RenameRun::NewName{names.at(name), false};
    };
}

} // namespace testfiles
