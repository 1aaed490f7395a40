#pragma once

#include "workflow/core/renamename.h"

#include <cstdint>
#include <string>
#include <string_view>

class QString; // not included: its headers' keywords would clash with the name tables' members
struct JournalProblem;
struct RenameFailure;

// Why a row is not renamed as it shows, why a run stopped or why an undo left an entry alone:
// one list for every front end, and one table of texts (reasonText).
enum class Reason : std::uint8_t {
    None,
    NoResult, // the control string leaves no name: the entry keeps its own
    // The new name is no file name.
    Empty,
    Dot,
    Slash,
    NulByte,
    TooLong,
    // Who holds the new name. `path` is the other entry's, or the name's.
    SameNewName,  // another row of the run gets it too
    KeptName,     // a row of the run keeps it
    Exists,       // an entry outside the run holds it
    SameFile,     // it is another hard link of the row's own file
    Replaces,     // an overwrite answer: the entry under it goes to the trash
    OntoRunEntry, // an overwrite answer onto a name another row of the run takes or leaves
    // A step of the run.
    Changed,  // the entry or its directory changed since it was read
    NotMoved, // the rename reported success but the entry did not move
    // Another entry took the name just before the rename and moved instead; `path` is where
    // it is now: back under the name it came from, or not.
    SwappedBack,
    SwappedIn,
    System,      // the system refused: `detail`
    NoTrash,     // the entry to replace cannot go to the trash: `detail`
    NotRecorded, // the journal cannot record the run: `detail` names it
    // An undo or a finish.
    MovedSince,
    ReplacedSince, // a file made since holds its name under its inode number
    OldNameTaken,  // `path` is the name's
    NewNameTaken,
    NotTheDirectory,
};

// Whether the reason is about the entry itself, so that a line shows it after the entry's
// path ("a.txt: the new name is empty"); the others name their own path.
bool reasonNamesEntry(Reason reason);

// The reason as a text, translated where a catalogue is installed (English otherwise). File
// names go through the display rule.
QString reasonText(Reason reason, std::string_view path = {}, std::string_view detail = {});
// A reason that starts a line: its first letter upper-case where the text begins with a word.
QString asSentence(Reason reason, QString text);
// The same for a terminal: UTF-8.
std::string reasonTextUtf8(Reason reason, std::string_view path = {}, std::string_view detail = {});

// A run's failure and an undo's problem with their own paths and details.
QString reasonText(const RenameFailure &failure);
std::string reasonTextUtf8(const RenameFailure &failure);
QString reasonText(const JournalProblem &problem, bool forward);
std::string reasonTextUtf8(const JournalProblem &problem, bool forward);

Reason reasonOf(NameProblem problem);
// Why a run stopped: the name, the step or the answer.
Reason reasonOf(const RenameFailure &failure);
// Why an undo (or with forward, a finish) left an entry alone.
Reason reasonOf(const JournalProblem &problem, bool forward);
