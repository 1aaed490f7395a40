// What the engine does when memory runs out. This program replaces the global allocator so a
// test can make every allocation fail.
#include "engine/controlstringengine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {
// Each allocation in the program goes through this flag, gtest's own included, so it may be true
// only around the one call under test.
bool refuseAllocations = false;
}

// The replacements below pair malloc with free themselves.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void *operator new(std::size_t size)
{
    if (refuseAllocations)
        throw std::bad_alloc();
    // malloc may return null for zero bytes, which would look like memory running out, so at least
    // one byte is asked for.
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept
{
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

// Its 42 characters do not fit inside a string object, so copying or building such a name has to
// allocate.
const std::string longName = "a name longer than any small-string buffer";

std::string applyWithoutMemory(ControlStringEngine &engine)
{
    refuseAllocations = true;
    std::string result = engine.apply(longName, "", 0);
    // Reached only when apply returns. Where the engine ends the process, that happens in the
    // child gtest starts, so the flag in the parent stays false.
    refuseAllocations = false;
    return result;
}

struct ExitRow {
    const char *label;
    std::string control;
};

class MemoryProblemsTest : public testing::TestWithParam<ExitRow> {};

TEST_P(MemoryProblemsTest, saysSoAndEndsTheProcess)
{
    ControlStringEngine engine;
    engine.load(GetParam().control);
    // The anchors allow nothing else on standard error besides the one message.
    EXPECT_EXIT(applyWithoutMemory(engine), testing::ExitedWithCode(255), "^Memory problems!\n$");
}

INSTANTIATE_TEST_SUITE_P(Commands, MemoryProblemsTest,
                         testing::Values(ExitRow{"findReplace", "c-\"a\"-\"bb\""},
                                         ExitRow{"findReplaceOneByte", "c-\"_\"-\" \""},
                                         ExitRow{"caseConversion", "au"},
                                         ExitRow{"emptyControlString", ""}),
                         [](const auto &info) { return std::string(info.param.label); });

TEST(MemoryProblems, positionCommandFailsInstead)
{
    ControlStringEngine engine;
    engine.load("+*");
    // A position command returns noResult and sets the failed flag, so the process goes on and
    // later tests can run.
    EXPECT_EQ(applyWithoutMemory(engine), ControlStringEngine::noResult);
    EXPECT_TRUE(engine.failed());
}

TEST(MemoryProblems, allocatorWorksAgainAfterwards)
{
    ControlStringEngine engine;
    engine.load("+*");
    EXPECT_EQ(engine.apply(longName, "", 0), longName);
    EXPECT_FALSE(engine.failed());
}

} // namespace
