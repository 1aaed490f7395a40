#include "workflow/core/decision.h"

#include "engine/controlstringengine.h"
#include "workflow/core/directoryentries.h"
#include "workflow/core/nametable.h"
#include "workflow/core/planexecutor.h"
#include "workflow/core/saferename.h"

#include <sys/stat.h>
#include <unordered_map>

namespace {

// Whether the directory has an entry of exactly this name, not just one that folds to it.
bool holdsExactly(int fd, std::string_view name)
{
    bool found = false;
    if (!readDirectoryEntries(fd, [&](const DirectoryEntry &e) { found |= e.name == name; }))
        return true;
    return found;
}

struct NewNames {
    const DecisionRows *rows;
    std::string_view operator()(std::uint32_t i) const { return rows->newName(i); }
};

} // namespace

NameHolder holderOf(const DirectorySnapshot &snapshot, int fd, long row,
                    const std::function<FileIdentity()> &own, std::string_view name,
                    const RowWithIdentity &rowWith)
{
    if (const DirectorySnapshot::Entry *exact = snapshot.find(name)) {
        if (exact->row >= 0 && exact->row != row)
            return {Holder::Row, exact->row};
        if (snapshot.identity(*exact, fd, name) == own())
            return {Holder::SameFile}; // a second name of the row's own file
        return {Holder::Outsider};
    }
    struct stat st {};
    if (!snapshot.mayHoldOthers() || !saferename::statAt(fd, std::string(name), st))
        return {}; // free when the snapshot was made
    const FileIdentity id = identityOf(st);
    if (id == own()) {
        // Not among the names read: another spelling of the row's own name, unless only some
        // names were read and this is a second link of the file under exactly this name.
        if (!snapshot.complete && st.st_nlink > 1 && holdsExactly(fd, name))
            return {Holder::SameFile};
        return {Holder::Self};
    }
    const long member = rowWith ? rowWith(id) : -1;
    if (member >= 0 && member != row)
        return {Holder::Row, member};
    return {Holder::Outsider};
}

std::vector<RowDecision>
decideRows(const std::vector<std::unique_ptr<DirectorySnapshot>> &snapshots,
           const std::vector<int> &fds, const DecisionRows &rows, const DecisionPolicy &policy)
{
    const std::size_t n = rows.count;
    std::vector<RowDecision> out(n);
    std::vector<std::size_t> rowsIn(snapshots.size(), 0);
    for (std::size_t i = 0; i < n; ++i)
        ++rowsIn[rows.directoryOf(i)];
    std::vector<NameTable<NewNames>> claimed(snapshots.size(),
                                             NameTable<NewNames>(NewNames{&rows}));
    for (std::size_t d = 0; d < snapshots.size(); ++d)
        claimed[d].reserve(rowsIn[d]);

    // Entries of the run by identity, made only when a name turns out to be taken on disk.
    std::unordered_map<FileIdentity, long, FileIdentityHash> identities;
    bool identitiesMade = false;
    const RowWithIdentity rowWith = [&](const FileIdentity &id) -> long {
        if (!identitiesMade) {
            identitiesMade = true;
            for (std::size_t i = 0; i < n; ++i) {
                const FileIdentity own = rows.identity(i);
                if (own.known())
                    identities.emplace(own, long(i));
            }
        }
        const auto it = identities.find(id);
        return it == identities.end() ? -1 : it->second;
    };

    const auto decide = [&](std::size_t i) -> RowDecision {
        const std::string_view next = rows.newName(i);
        const std::uint32_t d = rows.directoryOf(i);
        if (next == ControlStringEngine::noResult)
            return {RowStatus::Unchanged, Reason::NoResult};
        if (const Reason refused = reasonOf(checkNewName(next)); refused != Reason::None)
            return {RowStatus::Refused, refused};
        if (next == rows.name(i))
            return {RowStatus::Unchanged};
        const long earlier = claimed[d].find(next);
        if (earlier >= 0)
            return {RowStatus::Conflict, Reason::SameNewName, std::int32_t(earlier)};
        const NameHolder holder = holderOf(
            *snapshots[d], fds[d], long(i), [&] { return rows.identity(i); }, next, rowWith);
        switch (holder.kind) {
        case Holder::Free:
            return {RowStatus::Ok};
        case Holder::Self:
            return {RowStatus::Ok, Reason::None, -1, -1, true};
        case Holder::Row:
            return {RowStatus::Ok, Reason::None, -1, std::int32_t(holder.row)};
        case Holder::SameFile:
            return {RowStatus::Conflict, Reason::SameFile};
        case Holder::Outsider:
            break;
        }
        if (policy.overwrite)
            return {RowStatus::Ok, Reason::Replaces};
        return {RowStatus::Conflict, Reason::Exists};
    };
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = decide(i);
        if (out[i].status == RowStatus::Ok)
            claimed[rows.directoryOf(i)].insert(rows.newName(i), std::uint32_t(i));
    }

    // A row that waits for a name whose entry stays cannot move either, nor the row that waits
    // for it in turn; with overwrite, the first of them replaces that entry instead. At most
    // one row waits for each name, since each new name is claimed once.
    std::vector<std::int32_t> waiter(n, -1);
    for (std::size_t i = 0; i < n; ++i)
        if (out[i].blockedBy >= 0 && out[i].status == RowStatus::Ok)
            waiter[std::size_t(out[i].blockedBy)] = std::int32_t(i);
    for (std::size_t j = 0; j < n; ++j) {
        if (out[j].status == RowStatus::Ok)
            continue;
        std::int32_t keeper = std::int32_t(j);
        for (std::int32_t i = waiter[j]; i >= 0 && out[std::size_t(i)].status == RowStatus::Ok;
             i = waiter[std::size_t(i)]) {
            if (policy.overwrite && keeper == std::int32_t(j)) {
                out[std::size_t(i)] = {RowStatus::Ok, Reason::Replaces, keeper};
                break;
            }
            out[std::size_t(i)] = {RowStatus::Conflict, Reason::KeptName, keeper};
            keeper = i;
        }
    }
    return out;
}
