#pragma once

#include "workflow/core/renameplan.h"
#include "workflow/core/saferename.h"

#include <cstdint>
#include <functional>
#include <string>

// The freedesktop.org Trash, for what an overwrite answer replaces. Paths are bytes.
//
//   trash::Place place;
//   if (!trash::find(dirPath, dev, place, error)) ...        // no usable trash: error says why
//   trash::Entry e;
//   if (trash::reserve(place, name, e, error, record) != trash::Reserved::Done) ...
//   saferename::Outcome o = trash::moveIn(dirFd, name, e);  // never over anything
//   if (!o) trash::release(e);
namespace trash {

struct Place {
    std::string root;      // the trash directory, holding files/ and info/
    std::string directory; // the entries' directory as the Path key gives it: absolute for
                           // the home trash, relative to the top directory otherwise
};

// One entry in the trash, or a name reserved there for it.
struct Entry {
    std::string filesPath; // where the entry is in the trash
    std::string infoPath;  // its .trashinfo
    FileIdentity entry;    // set by the caller once it is in
};

// The trash for entries of directory dirPath on device dev: the home trash when it is on
// that file system, else the top directory's .Trash/$uid or .Trash-$uid (made when missing).
bool find(const std::string &dirPath, std::uint64_t dev, Place &out, std::string &error);

// Writes info/<name>.trashinfo for name in the place's directory, under a name taken in
// neither folder yet. Each name is given to `record` (the journal's write-ahead) before its
// info file is made, so that a kill leaves no info file that no record names. entry.entry is
// left as the caller set it.
enum class Reserved { Done, NoTrash, NotRecorded };
Reserved reserve(const Place &place, const std::string &name, Entry &entry, std::string &error,
                 const std::function<bool(const Entry &)> &record = {});
// Removes a reservation whose entry never went in.
void release(const Entry &entry);
// After a kill: removes the info file of a reservation for name whose entry never went in,
// when it is one written for name and nothing is at the entry's place. False: it stays.
bool releaseUnused(const Entry &entry, const std::string &name);

// Moves name (relative to dir) to the reserved place in the trash.
saferename::Outcome moveIn(int dir, const std::string &name, const Entry &entry);

// Back from the trash to name in dir, only when the trash holds entry.entry there and the
// name is free; then its .trashinfo goes. Changed: the trash holds something else.
enum class Restore { Done, Changed, Failed };
// Whether the trash holds entry.entry at entry.filesPath.
bool isIn(const Entry &entry);
Restore restore(const Entry &entry, int dir, const std::string &name, saferename::Outcome &outcome);

// The .trashinfo text: Path percent-encoded byte by byte, DeletionDate in local time.
std::string infoText(const std::string &path, std::int64_t time);
std::string encodePath(const std::string &path);

} // namespace trash
