#include "workflow/core/namelist.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using Scratch = NameList::Pages<std::uint32_t>;

// A small scratch buffer leaves its pages for the next: they hold the last one's values, so
// that a table asking for zeroes must get them cleared.
TEST(ScratchPages, KeptPagesComeBackClearedWhereZeroesAreAsked)
{
    const std::size_t n = 50000; // 200 kB: small enough to be kept
    const std::uint32_t *first = nullptr;
    {
        Scratch filled;
        filled.makeScratch();
        filled.resizeForOverwrite(n);
        for (std::size_t i = 0; i < n; ++i)
            filled[i] = 0xA5A5A5A5u;
        first = filled.data();
    }
    Scratch table;
    table.makeScratch();
    table.assignZeroes(n);
    EXPECT_EQ(table.data(), first) << "the pages were not kept for the next buffer";
    ASSERT_EQ(table.size(), n);
    std::size_t nonZero = 0;
    for (std::size_t i = 0; i < n; ++i)
        nonZero += table[i] != 0;
    EXPECT_EQ(nonZero, 0u);
}

// Only pages that a later scratch buffer can take are kept: a table in huge pages goes back to
// the system, or it would hold the room that the small tables of the next keystrokes need.
TEST(ScratchPages, HugeTablesAreNotKept)
{
    const std::size_t before = NameList::keptScratchBytes();
    {
        Scratch huge;
        huge.makeScratch();
        huge.resizeForOverwrite(std::size_t(1) << 20); // 4 MiB: within what may be kept
        huge[0] = 1;
    }
    EXPECT_EQ(NameList::keptScratchBytes(), before);
    {
        Scratch small; // larger than any room kept before: mapped fresh, and kept
        small.makeScratch();
        small.resizeForOverwrite(375000); // 1.5 MiB
    }
    EXPECT_GE(NameList::keptScratchBytes(), before + 375000 * sizeof(std::uint32_t));
}

// Growing keeps the values, whether the room comes kept or fresh.
TEST(ScratchPages, GrowthKeepsValues)
{
    for (const bool scratch : {false, true}) {
        Scratch values;
        if (scratch)
            values.makeScratch();
        for (std::uint32_t i = 0; i < 300000; ++i)
            values.push_back(i * 7);
        ASSERT_EQ(values.size(), 300000u);
        bool same = true;
        for (std::uint32_t i = 0; i < 300000; ++i)
            same &= values[i] == i * 7;
        EXPECT_TRUE(same) << "scratch " << scratch;
    }
}

} // namespace
