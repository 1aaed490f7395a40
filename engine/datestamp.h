#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

// The date element's format: a subset of strftime's, spelt out without the locale so that names
// never depend on it. %Y %y %m %d %H %M %S %j %%, %F for %Y-%m-%d and %T for %H-%M-%S (with "-",
// since ":" is a poor character in file names); every other character stands for itself.
//
//   "%F_%T" on 6 May 2024, 14:03:09 local time -> "2024-05-06_14-03-09"
namespace datestamp {

// npos when format is good, else the offset of the "%" that starts no supported code.
std::size_t badCode(std::string_view format);

// Appends time t, as local time, written by format (which badCode accepts).
void append(std::string &out, std::string_view format, std::time_t t);
// The same for a wall-clock time already broken down (a camera's, which has no zone).
void append(std::string &out, std::string_view format, const std::tm &tm);

} // namespace datestamp
