/*
 * Checks how the readers' module is picked from a list of candidate libraries: unusable ones are
 * passed over, and the reasons are collected in a string when none fits. The last test uses the
 * program's own list instead of one given here.
 */
#include "engine/readermodule.h"
#include "tagfiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Linux lists every file mapped into the process here, so a hit shows the library really was
// loaded.
bool mapped(const std::string &library)
{
    std::ifstream maps("/proc/self/maps");
    std::stringstream all;
    all << maps.rdbuf();
    return all.str().find(library) != std::string::npos;
}

} // namespace

TEST(ReaderModule, opensTheFirstCandidateThatIsTheModule)
{
    TempDir dir;
    const std::string missing = dir.path("missing.so");
    // Exists but cannot be loaded, unlike the first candidate, which is absent.
    const std::string notAModule = dir.write("text.so", "no ELF here");
    std::string why;
    const readermodule::Readers readers =
        readermodule::open({missing, notAModule, QUILLET_READERS_MODULE}, why);
    EXPECT_TRUE(readers.loaded());
    EXPECT_TRUE(mapped("libquillet-readers.so"));
}

TEST(ReaderModule, saysWhyNoneOpens)
{
    TempDir dir;
    const std::string missing = dir.path("missing.so");
    std::string why;
    // A library that opens but exports no readers counts as none.
    const readermodule::Readers readers = readermodule::open({missing, "libm.so.6"}, why);
    EXPECT_FALSE(readers.loaded());
    // A failed open leaves both readers unset, so callers can test each one.
    EXPECT_FALSE(readers.tagLib);
    EXPECT_FALSE(readers.photoDate);
    EXPECT_NE(why.find(missing), std::string::npos) << why;
    EXPECT_NE(why.find("libm.so.6: not the readers' module"), std::string::npos) << why;
}

TEST(ReaderModule, theProgramsOwnCandidatesFindTheBuiltModule)
{
    EXPECT_TRUE(readermodule::readers().loaded());
}
