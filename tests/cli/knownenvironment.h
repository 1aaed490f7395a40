#pragma once

// What the command line reads from its environment, set to one known state, whatever the
// developer's shell or CI exports: a colour terminal, no NO_COLOR, no width, the C.UTF-8 locale.

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h> // environ
#include <vector>

inline void useKnownEnvironment()
{
    std::vector<std::string> locale;
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "LC_", 3) == 0)
            locale.emplace_back(*e, std::strcspn(*e, "="));
    for (const std::string &name : locale)
        ::unsetenv(name.c_str());
    for (const char *name : {"NO_COLOR", "COLUMNS", "LINES", "LANG", "LANGUAGE"})
        ::unsetenv(name);
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
}
