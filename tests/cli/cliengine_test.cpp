#include "cli/cliengine.h"

#include "../engine/tagfiles.h"
#include "engine/controlstringengine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CliEntries entriesIn(const std::string &directory, const std::vector<std::string> &names)
{
    CliEntries e;
    e.directories.push_back(PlanDirectory{directory, {}});
    e.names = names;
    e.directoryOf.assign(names.size(), 0);
    return e;
}

// What one engine walking the entries in order gives: the definition the slices must meet.
std::vector<std::string> oneEngine(const CliEntries &e, const std::string &controlString)
{
    ControlStringEngine engine;
    engine.load(controlString);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < e.size(); ++i)
        names.emplace_back(engine.applyView(e.names[i], e.pathOf(i), int(i)));
    return names;
}

std::vector<std::string> split(const std::string &bytes, const std::vector<std::size_t> &ends)
{
    std::vector<std::string> names;
    std::size_t begin = 0;
    for (const std::size_t end : ends) {
        names.push_back(bytes.substr(begin, end - begin));
        begin = end;
    }
    return names;
}

} // namespace

// Thousands of names go out in slices, counters and all, and come back in row order.
TEST(NewNamesOf, SlicesGiveWhatOneEngineGives)
{
    std::vector<std::string> names;
    for (int i = 0; i < 9000; ++i)
        names.push_back("file " + std::to_string(i * 7 % 9000) + ".txt");
    const CliEntries e = entriesIn("/music", names);
    for (const std::string cs : {"n(1)<_>*", "c-\" \"-\"_\"|au|n(5)*", "au"}) {
        std::string bytes = "left over";
        std::vector<std::size_t> ends{3};
        ControlStringProblem problem;
        ASSERT_TRUE(newNamesOf(e, cs, bytes, ends, problem)) << cs;
        EXPECT_EQ(split(bytes, ends), oneEngine(e, cs)) << cs;
    }
}

// Tags are read from every file of its own row, whichever thread reads them.
TEST(NewNamesOf, TagsOfManyFilesInRowOrder)
{
    TempDir dir;
    std::vector<std::string> names, titles;
    for (int i = 0; i < 1500; ++i) {
        Trailer t;
        t.title = "Title " + std::to_string(i);
        names.push_back(std::to_string(i) + ".mp3");
        dir.write(names.back(), std::string(32, 'x') + t.bytes());
        titles.push_back(t.title + "_" + std::to_string(i));
    }
    const std::string directory = dir.path("");
    const CliEntries e = entriesIn(directory.substr(0, directory.size() - 1), names);
    std::string bytes;
    std::vector<std::size_t> ends;
    ControlStringProblem problem;
    ASSERT_TRUE(newNamesOf(e, "Tt<_>n(0)!", bytes, ends, problem));
    EXPECT_EQ(split(bytes, ends), titles);
}

// Two rows that the engine gives up on, far apart: the reason is the first row's, whichever
// slice came to its row first.
TEST(NewNamesOf, FirstRefusedRowGivesTheReason)
{
    std::vector<std::string> names;
    for (int i = 0; i < 6000; ++i)
        names.push_back("name " + std::to_string(i));
    const std::string first = std::string(40, 'a') + "b", later = std::string(41, 'a') + "b";
    names[700] = first;
    names[5500] = later;
    std::string bytes;
    std::vector<std::size_t> ends;
    ControlStringProblem problem;
    EXPECT_FALSE(newNamesOf(entriesIn("/d", names), R"(r-"(a+)+$"-"x")", bytes, ends, problem));
    EXPECT_EQ(problem.kind, ControlStringProblem::Kind::TooCostly);
    EXPECT_EQ(problem.name, first);
}
