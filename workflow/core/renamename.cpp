#include "workflow/core/renamename.h"

#include "engine/utf8.h"

NameProblem checkNewName(std::string_view name)
{
    if (name.empty())
        return NameProblem::Empty;
    if (name == "." || name == "..")
        return NameProblem::Dot;
    if (name.find('/') != std::string_view::npos)
        return NameProblem::Slash;
    // The system calls would end the name at a NUL byte and rename to a shorter name.
    if (name.find('\0') != std::string_view::npos)
        return NameProblem::NulByte;
    if (name.size() > maxNameBytes)
        return NameProblem::TooLong;
    return NameProblem::None;
}

std::size_t nameCharacters(std::string_view name)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < name.size(); ++count) {
        const std::size_t n = utf8::sequenceLength(name, i);
        i += n == 0 ? 1 : n;
    }
    return count;
}
