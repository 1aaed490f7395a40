#pragma once

#include <cstddef>
#include <string_view>

// Why a new name cannot be used as one entry of its directory. Names come from tag fields
// and typed text, so "../x" or "a/b" must never reach a rename.
enum class NameProblem { None, Empty, Dot, Slash, NulByte, TooLong };

// The longest name Linux file systems take, in bytes.
constexpr std::size_t maxNameBytes = 255;

NameProblem checkNewName(std::string_view name);

// Characters of a name as the screen shows them: a UTF-8 sequence counts once, a stray byte once.
std::size_t nameCharacters(std::string_view name);
