/*
 * Checks the helpers that split a path at its last slash and word a system error.
 */
#include "workflow/core/pathparts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

struct Split {
    std::string path, parent, base;
};

TEST(PathParts, SplitsParentAndBase)
{
    // The root is its own parent and has an empty base; a bare name has "." as parent.
    const Split cases[] = {
        {"/home/u/a.txt", "/home/u", "a.txt"},
        {"/a", "/", "a"},
        {"a", ".", "a"},
        {"dir/a", "dir", "a"},
        {"/", "/", ""},
        // Bytes that are no UTF-8 stay as they are.
        {"/d\xff/n\xfe", "/d\xff", "n\xfe"},
    };
    for (const Split &c : cases) {
        EXPECT_EQ(pathparts::parentOf(c.path), c.parent) << c.path;
        EXPECT_EQ(pathparts::baseOf(c.path), c.base) << c.path;
    }
}

TEST(PathParts, ReasonNamesThePathAndTheError)
{
    // The text expected is the system's English one.
    EXPECT_EQ(pathparts::reason("/x/y", ENOENT), "/x/y: No such file or directory");
}

} // namespace
