#pragma once

#include "workflow/core/renamename.h"
#include "workflow/core/saferename.h"

#include <functional>
#include <string>
#include <string_view>

// What the user answered about one taken name (the name-conflict dialog's result fields).
struct RenameAnswer {
    int temporary = 0;
    int action = 0; // 0 skip, 1 move onto the taken name, 2 abort, 3 use otherName
    int forAll = 0;
    std::string otherName;
};

// Why a run stopped at an entry.
struct RenameFailure {
    NameProblem problem = NameProblem::None; // set when the new name itself was refused
    saferename::Outcome outcome;             // set when a rename step failed
    bool throughTemporary = false;           // the two-step rename stands for every entry
    std::string oldPath;
    std::string newPath;
    std::string leftAt; // where the file stayed when it could not go back to its old name
};

// One rename run over the rows of a source list, in row order: new name, existence test,
// question, rename. Holds no widgets; the caller supplies rows, names and answers.
class RenameRun {
public:
    enum class End { Completed, Aborted, Failed, EngineFailed };

    static constexpr std::string_view temporaryName = "quillet_temp_file";
    static constexpr std::size_t longNameCharacters = 64;

    struct NewName {
        std::string name;
        bool failed = false;
    };

    std::function<bool(int row)> rowSelected;
    std::function<std::string(int row)> rowName;
    std::function<std::string(int row)> rowDirectory;
    std::function<NewName(const std::string &name, const std::string &oldPath, int counter)>
        newName;
    std::function<RenameAnswer(const std::string &newPath, const std::string &newName)> ask;
    // Shown once per run for a name over 64 characters; leave empty to give no warning.
    std::function<void()> warnLongName;
    std::function<void(int row)> entryDone;

    End run(int rows);

    RenameFailure failure;

private:
    bool renameEntry(const std::string &directory, const std::string &oldPath,
                     const std::string &newPath, bool covered);

    int answer = -1;
    int forAll = 0;
    int temporary = 0;
};
