#pragma once

#include "workflow/core/directorysnapshot.h"
#include "workflow/core/numbering.h"
#include "workflow/core/reason.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

// The one rule of whether a row's new name is free, and what a run does with each row. The
// command line's table prints its result, the run asks about the rows it finds taken, and the
// preview's marks follow the same rule (see preview.cpp).

// Who holds a new name in the row's directory, besides the rows that take new names.
enum class Holder : std::uint8_t {
    Free,
    Self,     // the row's own entry, found under another spelling of its name
    Row,      // the entry of another row of the run (see row); free once that row moves
    Outsider, // an entry outside the run
    SameFile, // another hard link of the row's own file
};

struct NameHolder {
    Holder kind = Holder::Free;
    long row = -1;
};

// Which row of the run an identity is, for names found on disk under another spelling; -1
// when none.
using RowWithIdentity = std::function<long(const FileIdentity &)>;

// Looks name up for row in its directory's snapshot, and on the disk only where the snapshot
// cannot answer; own gives the row's entry when it is needed.
NameHolder holderOf(const DirectorySnapshot &snapshot, int fd, long row,
                    const std::function<FileIdentity()> &own, std::string_view name,
                    const RowWithIdentity &rowWith);

enum class RowStatus : std::uint8_t { Ok, Unchanged, Conflict, Refused };

// How the counter runs over the rows, the one difference between the window's run and the
// command line:
//   EverySelectedEntry: the k-th selected entry gets k, whatever happens to the ones before it
//     (the preview, the command line's table and its -x, which does exactly what the table
//     showed);
//   OnlyCarriedOut: an entry without a result, or one that stays for a conflict (unless it may
//     replace), does not advance it, so that the entries after it get numbers one lower than
//     the preview showed (the window's run).
enum class CounterRule : std::uint8_t { EverySelectedEntry, OnlyCarriedOut };

struct DecisionPolicy {
    // A name that an entry outside the run holds, or one that an entry of the run keeps
    // (unchanged, skipped, without a result), is replaced instead of a conflict.
    bool overwrite = false;
    CounterRule counter = CounterRule::EverySelectedEntry;
    Numbering numbering = Numbering::Running; // once over the rows, or in each directory afresh
};

struct RowDecision {
    std::int32_t other = -1;     // the other row involved (SameNewName, KeptName, Replaces)
    std::int32_t blockedBy = -1; // an Ok row waits for this row to leave the name
    RowStatus status = RowStatus::Ok;
    Reason reason = Reason::None;
    bool viaTemporary = false; // a change of case that the file system does not tell apart
};

// The rows of one decision: row i is name(i) in directory directoryOf(i), to become
// newName(i, its counter); the view stays valid until decideRows returns.
struct DecisionRows {
    std::size_t count = 0;
    std::function<std::uint32_t(std::size_t)> directoryOf;
    std::function<std::string_view(std::size_t)> name;
    std::function<std::string_view(std::size_t, int counter)> newName;
    // The name newName gave row i, again, where the caller keeps it; set, the decision holds no
    // view of each row's new name. May stay unset.
    std::function<std::string_view(std::size_t)> givenName;
    // The entry of a row, looked up when the decision needs it.
    std::function<FileIdentity(std::size_t)> identity;
    // Rows that may replace what holds their new name, besides policy.overwrite; may stay unset.
    std::function<bool(std::size_t)> mayReplace;
};

// Every row in order: a name taken by an earlier row, or by an entry that keeps it, is a
// conflict; a name that an entry of the run leaves is free (chains, swaps, cycles). Each
// row's snapshot entry (row field) must be set; fds has one descriptor per snapshot.
std::vector<RowDecision>
decideRows(const std::vector<std::unique_ptr<DirectorySnapshot>> &snapshots,
           const std::vector<int> &fds, const DecisionRows &rows, const DecisionPolicy &policy);

struct DirectoryListing;
class NameList;
class WorkerPool;

// The same decision for the preview, over the listing's own index and without a system call:
// the selected rows of a listing, every selected entry counted, nothing replaced. Row k is
// listing row sources[k] (k itself when sources is null), its new name is newNames[k], or
// newNames[sources[k]] when byListingRow, and hashes[k] is DirectoryListing::hashOf of its
// read and new name. blockedBy stays -1: the preview plans no moves.
struct ListingRows {
    const DirectoryListing *listing = nullptr;
    const std::vector<char> *selected = nullptr; // per listing row; missing flags count as clear
    std::size_t count = 0;
    const std::uint32_t *sources = nullptr;
    const NameList *newNames = nullptr;
    bool byListingRow = false;
    const std::uint64_t *hashes = nullptr;
};

// Made before the engine's pass over the rows, so that each row is looked at on its own as
// the pass gives its new name, while its bytes are in cache: look() from the thread of the
// row's slice, rows.sources[k] and rows.hashes[k] written first. Slice s holds rows
// firstOfSlice[s] to firstOfSlice[s + 1] - 1, each in rising order. Once every row is looked at
// and newNames is sealed, finish() settles who takes each name and what stays: it hands each
// slice of rows k to settled(begin, end) from the pool's threads, and then, on the caller's
// thread, each row whose decision the chains of waiting rows changed since to changed(k). out
// has room for rows.count decisions; pool may be null.
class ListingDecision {
public:
    ListingDecision(RowDecision *out, const ListingRows &rows,
                    const std::vector<std::size_t> &firstOfSlice, WorkerPool *pool);
    ~ListingDecision();
    ListingDecision(const ListingDecision &) = delete;
    ListingDecision &operator=(const ListingDecision &) = delete;
    void look(std::size_t slice, std::size_t k, std::string_view name, std::string_view next);
    void finish(const std::function<void(std::size_t, std::size_t)> &settled,
                const std::function<void(std::size_t)> &changed);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};
