/*
 * Expands a date format into text and checks such a format beforehand. The overload for a time_t
 * breaks the time down as local time and hands it to the one for a std::tm, which walks the
 * format; %F and %T call that one again with a longer format. A time that localtime_r cannot break
 * down appends nothing.
 */
#include "engine/datestamp.h"

namespace datestamp {

namespace {

constexpr std::string_view codes = "YymdHMSjFT%";

void appendNumber(std::string &out, long long value, int digits)
{
    if (value < 0) {
        out += '-';
        // The sign stands outside the width: -5 in 4 digits gives "-0005".
        value = -value;
    }
    const std::string text = std::to_string(value);
    if (int(text.size()) < digits)
        out.append(std::size_t(digits) - text.size(), '0');
    out += text;
}

} // namespace

std::size_t badCode(std::string_view format)
{
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        if (i + 1 >= format.size() || codes.find(format[i + 1]) == std::string_view::npos)
            return i;
        // Steps over the code, so that the second "%" of "%%" starts nothing: "%%Y" is good, while
        // "%Y%" is bad at offset 2.
        ++i;
    }
    return std::string_view::npos;
}

void append(std::string &out, std::string_view format, std::time_t t)
{
    std::tm tm{};
    if (localtime_r(&t, &tm))
        append(out, format, tm);
}

void append(std::string &out, std::string_view format, const std::tm &tm)
{
    const long long year = 1900LL + tm.tm_year;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        switch (format[++i]) {
        case 'Y':
            appendNumber(out, year, 4);
            break;
        case 'y':
            // The remainder of a negative year is negative in C++: year -1 gives -1, then 99, so
            // no sign reaches the two digits.
            appendNumber(out, ((year % 100) + 100) % 100, 2);
            break;
        case 'm':
            appendNumber(out, tm.tm_mon + 1, 2);
            break;
        case 'd':
            appendNumber(out, tm.tm_mday, 2);
            break;
        case 'H':
            appendNumber(out, tm.tm_hour, 2);
            break;
        case 'M':
            appendNumber(out, tm.tm_min, 2);
            break;
        case 'S':
            appendNumber(out, tm.tm_sec, 2);
            break;
        case 'j':
            appendNumber(out, tm.tm_yday + 1, 3);
            break;
        case 'F':
            append(out, "%Y-%m-%d", tm);
            break;
        case 'T':
            append(out, "%H-%M-%S", tm);
            break;
        default:
            // "%%" ends up here and writes one "%".
            out += format[i];
            break;
        }
    }
}

} // namespace datestamp
