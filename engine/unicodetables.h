#pragma once

#include <cstddef>

// Unicode data the case operations need, sorted by code point (see unicodetables.py).
namespace unicodetables {

struct CaseMapping {
    char32_t from;
    char32_t to;
};

struct CodeRange {
    char32_t first;
    char32_t last;
};

extern const CaseMapping upperCase[];
extern const std::size_t upperCaseCount;
extern const CaseMapping lowerCase[];
extern const std::size_t lowerCaseCount;
// Letters and combining marks: a mark belongs to the letter before it.
extern const CodeRange letterRanges[];
extern const std::size_t letterRangeCount;

} // namespace unicodetables
