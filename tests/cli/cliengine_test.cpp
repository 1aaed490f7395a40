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
    for (const std::string &name : names)
        e.add(name, 0, 0);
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

} // namespace

// Thousands of names go out in slices, counters and all, and come back in row order.
TEST(NewNamesOf, SlicesGiveWhatOneEngineGives)
{
    std::vector<std::string> names;
    for (int i = 0; i < 9000; ++i)
        names.push_back("file " + std::to_string(i * 7 % 9000) + ".txt");
    const CliEntries e = entriesIn("/music", names);
    for (const std::string cs : {"n(1)<_>*", "c-\" \"-\"_\"|au|n(5)*", "au"}) {
        NameList got;
        got.push_back("left over");
        ControlStringProblem problem;
        ASSERT_TRUE(newNamesOf(e, cs, got, problem)) << cs;
        EXPECT_EQ(got.toStrings(), oneEngine(e, cs)) << cs;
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
    NameList got;
    ControlStringProblem problem;
    ASSERT_TRUE(newNamesOf(e, "Tt<_>n(0)!", got, problem));
    EXPECT_EQ(got.toStrings(), titles);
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
    NameList got;
    ControlStringProblem problem;
    EXPECT_FALSE(newNamesOf(entriesIn("/d", names), R"(r-"(a+)+$"-"x")", got, problem));
    EXPECT_EQ(problem.kind, ControlStringProblem::Kind::TooCostly);
    EXPECT_EQ(problem.name, first);
}
