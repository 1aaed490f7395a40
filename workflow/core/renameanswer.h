#pragma once

#include <cstdint>
#include <string>

// What the user answered about one taken name: the name-conflict dialog's buttons, or the
// command line's options.
struct RenameAnswer {
    enum class Action : std::uint8_t {
        Skip,         // the entry keeps its name
        Overwrite,    // the entry under the name goes to the trash and this one takes its name
        Abort,        // nothing is renamed
        UseOtherName, // otherName instead; it is never asked about and never replaces anything
    };
    bool temporary = false; // move through a temporary name (the "T" buttons)
    Action action = Action::Skip;
    bool forAll = false; // the same answer for every later taken name of the run
    std::string otherName;
};
