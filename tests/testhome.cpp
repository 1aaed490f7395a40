// Every test program keeps its home, settings, journal and Trash in the build tree, also when
// it is started by hand outside ctest: a run with the real HOME would write the user's own.
// It runs before any other static initializer, so that a test's own temporary home, made by a
// global, still has the last word.
#include <cstdlib>
#include <string>

namespace {

__attribute__((constructor(101))) void homeInBuildTree()
{
    const std::string home = QUILLET_TEST_HOME_DIR;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
}

} // namespace
