#pragma once

#include <cctype>
#include <string>

// A parameterized case's description as a GoogleTest name: letters and digits, '_' for the rest.
inline std::string testCaseName(std::string what)
{
    for (char &ch : what)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return what;
}
