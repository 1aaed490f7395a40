#pragma once
// One row of an engine truth table: control string, old name and counter in, new name and
// failure out. Shared by the tables of every command kind.
#include "engine/controlstringengine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

struct Row {
    const char *label;
    std::string control;
    std::string name;
    std::string expected;
    bool failed = false;
    int counter = 0;
};

inline void PrintTo(const Row &row, std::ostream *os)
{
    *os << row.label << ": " << testing::PrintToString(row.control) << " on "
        << testing::PrintToString(row.name) << " counter " << row.counter;
}

inline std::string rowName(const testing::TestParamInfo<Row> &info)
{
    return info.param.label;
}

inline void checkRow(const Row &row)
{
    ControlStringEngine engine;
    engine.load(row.control);
    const std::string result = engine.apply(row.name, "/no/such/dir/file.mp3", row.counter);
    EXPECT_EQ(result, row.expected);
    EXPECT_EQ(engine.failed(), row.failed);
    EXPECT_EQ(engine.apply(row.name, "/no/such/dir/file.mp3", row.counter), result)
        << "a second apply of the loaded engine must give the same name";
}
