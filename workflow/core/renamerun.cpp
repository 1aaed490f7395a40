#include "workflow/core/renamerun.h"

#include "engine/controlstringengine.h"

namespace {

std::string joinPath(const std::string &directory, const std::string &name)
{
    std::string path;
    path.reserve(directory.size() + 1 + name.size());
    path += directory;
    path += '/';
    path += name;
    return path;
}

} // namespace

RenameRun::End RenameRun::run(int rows)
{
    bool warningArmed = true;
    int counter = 0;
    for (int row = 0; row < rows; ++row) {
        if (!rowSelected(row))
            continue;
        const std::string name = rowName(row);
        const std::string directory = rowDirectory(row);
        const std::string oldPath = joinPath(directory, name);
        const NewName next = newName(name, oldPath, counter);
        // A failing engine also answers with the no-result text: stop rather than skip.
        if (next.failed)
            return End::EngineFailed;
        if (next.name == ControlStringEngine::noResult)
            continue;
        if (warnLongName && warningArmed && nameCharacters(next.name) > longNameCharacters) {
            warningArmed = false;
            warnLongName();
        }
        std::string newPath = joinPath(directory, next.name);
        failure = RenameFailure{};
        failure.oldPath = oldPath;
        failure.newPath = newPath;
        if ((failure.problem = checkNewName(next.name)) != NameProblem::None)
            return End::Failed;

        if (newPath != oldPath) {
            bool covered = forAll == 1 && answer == 1;
            if (!covered && saferename::exists(newPath)) {
                if (forAll == 1 && answer == 0)
                    continue;
                const RenameAnswer reply = ask(newPath, next.name);
                answer = reply.action;
                forAll = reply.forAll;
                temporary = reply.temporary;
                if (answer == 3) {
                    // A typed name is used as typed: no question, and it never replaces anything.
                    answer = 1;
                    newPath = joinPath(directory, reply.otherName);
                    failure.newPath = newPath;
                    if ((failure.problem = checkNewName(reply.otherName)) != NameProblem::None)
                        return End::Failed;
                } else if (answer == 1) {
                    covered = true;
                } else if (answer == 2) {
                    return End::Aborted;
                } else {
                    continue;
                }
            }
            if (newPath != oldPath && !renameEntry(directory, oldPath, newPath, covered))
                return End::Failed;
        }
        if (entryDone)
            entryDone(row);
        ++counter;
    }
    return End::Completed;
}

bool RenameRun::renameEntry(const std::string &directory, const std::string &oldPath,
                            const std::string &newPath, bool covered)
{
    using namespace saferename;
    const auto move = [covered](const std::string &from, const std::string &to) {
        return covered ? renameReplace(from, to) : renameNoReplace(from, to);
    };
    Outcome outcome;
    if (temporary == 1) {
        const std::string temporaryPath = joinPath(directory, std::string(temporaryName));
        // An existing temporary file belongs to someone: never replace it.
        outcome = renameNoReplace(oldPath, temporaryPath);
        if (outcome) {
            outcome = move(temporaryPath, newPath);
            // Put the file back under its old name rather than leave it as the temporary file.
            if (!outcome && !renameNoReplace(temporaryPath, oldPath))
                failure.leftAt = temporaryPath;
        }
        if (forAll == 0)
            temporary = 0;
    } else {
        outcome = move(oldPath, newPath);
    }
    if (outcome)
        return true;
    failure.outcome = outcome;
    failure.throughTemporary = temporary == 1;
    return false;
}
