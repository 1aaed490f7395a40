#include "workflow/core/decision.h"

#include "engine/controlstringengine.h"
#include "workflow/core/directoryentries.h"
#include "workflow/core/directorylisting.h"
#include "workflow/core/namelist.h"
#include "workflow/core/planexecutor.h"
#include "workflow/core/saferename.h"
#include "workflow/core/workerpool.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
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

namespace {

// Below this many rows a slice is not worth a thread's start.
constexpr std::size_t sliceRows = 2048;
// How far ahead the table walks ask for their slots.
constexpr std::size_t prefetchAhead = 16;

RowDecision decided(RowStatus status, Reason reason = Reason::None, std::int32_t other = -1)
{
    RowDecision d;
    d.status = status;
    d.reason = reason;
    d.other = other;
    return d;
}

// A row on its own: no result, a refused name, its own name, or what holds the new name.
template <class HolderOf>
RowDecision firstLook(std::string_view name, std::string_view next, bool mayReplace,
                      const HolderOf &holderOf)
{
    if (next == ControlStringEngine::noResult)
        return decided(RowStatus::Unchanged, Reason::NoResult);
    if (const Reason refused = reasonOf(checkNewName(next)); refused != Reason::None)
        return decided(RowStatus::Refused, refused);
    if (next == name)
        return decided(RowStatus::Unchanged);
    const NameHolder holder = holderOf();
    RowDecision d;
    switch (holder.kind) {
    case Holder::Free:
        return d;
    case Holder::Self:
        d.viaTemporary = true;
        return d;
    case Holder::Row:
        d.blockedBy = std::int32_t(holder.row);
        return d;
    case Holder::SameFile:
        return decided(RowStatus::Conflict, Reason::SameFile);
    case Holder::Outsider:
        break;
    }
    return mayReplace ? decided(RowStatus::Ok, Reason::Replaces)
                      : decided(RowStatus::Conflict, Reason::Exists);
}

bool takesPart(const RowDecision &d)
{
    return d.status == RowStatus::Ok || d.status == RowStatus::Conflict;
}

// Which row gets each new name: the first that may take it, in row order; the rows of a name
// before it keep their own conflicts, the ones after it conflict with it. Shared out in parts
// by hash, each an open-addressing table whose slot holds a row of that name, flagged while
// none of them may take it. A slot's low bits hold its row + 1 (0: empty), the next one the
// flag, the rest a few bits of the name's hash, so that a walk past other names' slots seldom
// reads their rows.
template <class Rows> class Claims {
public:
    Claims(const Rows &rows, std::size_t parts) : rows_(rows), parts_(parts)
    {
        if (rows.count() >= 0x80000000u)
            throw std::length_error("too many rows to decide at once");
        unsigned bits = 1;
        while ((std::size_t(1) << bits) <= rows.count())
            ++bits;
        unclaimed_ = std::uint32_t(1) << bits;
        printMask_ = ~((unclaimed_ << 1) - 1);
        slots_.makeScratch();
    }

    std::size_t partOf(std::uint64_t hash) const
    {
        // The top 24 bits scaled to the parts: a division on every row would cost more.
        return parts_ == 1 ? 0 : std::size_t(((hash >> 40) * parts_) >> 24);
    }
    // The parts' tables in one block, sized for rowsIn[p] names each, every slot empty.
    void size(const std::vector<std::size_t> &rowsIn)
    {
        at_.assign(parts_ + 1, 0);
        for (std::size_t p = 0; p < parts_; ++p) {
            std::size_t tableSize = 16;
            while (tableSize < rowsIn[p] * 2)
                tableSize *= 2;
            at_[p + 1] = at_[p] + tableSize;
        }
        slots_.assignZeroes(at_[parts_]);
    }
    // Inlined early: GCC takes a call that only prefetches for one without effect, and drops it.
    [[gnu::always_inline]] void prefetch(std::size_t part, std::uint64_t hash) const
    {
        __builtin_prefetch(&slots_[at_[part] + (std::size_t(hash) & mask(part))]);
    }
    // Row k of the part asks for its new name (nextOf() gives it): the row that has it
    // already, or -1.
    template <class NextOf>
    long claim(std::size_t part, std::size_t k, std::uint64_t hash, const NextOf &nextOf,
               bool mayTake)
    {
        std::uint32_t *table = &slots_[at_[part]];
        const std::uint32_t print = fingerprint(hash);
        for (std::size_t at = std::size_t(hash) & mask(part);; at = (at + 1) & mask(part)) {
            std::uint32_t &slot = table[at];
            if (slot == 0) {
                slot = std::uint32_t(k + 1) | (mayTake ? 0 : unclaimed_) | print;
                return -1;
            }
            if ((slot & printMask_) != print)
                continue;
            const std::size_t other = rowOf(slot);
            if (!holdsName(other, hash, rows_.directoryOf(k), nextOf()))
                continue;
            if (!(slot & unclaimed_))
                return long(other);
            if (mayTake)
                slot = std::uint32_t(k + 1) | print;
            return -1;
        }
    }
    // The row that takes name in directory, or -1.
    long taker(std::uint32_t directory, std::string_view name) const
    {
        const std::uint64_t hash = DirectoryListing::hashOf(directory, name);
        const std::size_t part = partOf(hash);
        const std::uint32_t *table = &slots_[at_[part]];
        const std::uint32_t print = fingerprint(hash);
        for (std::size_t at = std::size_t(hash) & mask(part); table[at] != 0;
             at = (at + 1) & mask(part)) {
            const std::uint32_t slot = table[at];
            if ((slot & printMask_) == print && holdsName(rowOf(slot), hash, directory, name))
                return (slot & unclaimed_) ? -1 : long(rowOf(slot));
        }
        return -1;
    }

private:
    std::size_t mask(std::size_t part) const { return at_[part + 1] - at_[part] - 1; }
    std::uint32_t fingerprint(std::uint64_t hash) const
    {
        // Bits above every slot's index, and within the low half, all some callers keep.
        return std::uint32_t(hash) & printMask_;
    }
    std::size_t rowOf(std::uint32_t slot) const { return std::size_t(slot & (unclaimed_ - 1)) - 1; }
    bool holdsName(std::size_t row, std::uint64_t hash, std::uint32_t directory,
                   std::string_view name) const
    {
        return rows_.hash(row) == hash && rows_.directoryOf(row) == directory &&
               rows_.newName(row) == name;
    }

    const Rows &rows_;
    std::size_t parts_;
    std::uint32_t unclaimed_ = 0;
    std::uint32_t printMask_ = 0;
    std::vector<std::size_t> at_;
    NameList::Pages<std::uint32_t> slots_;
};

// A row that waits for a name whose entry stays cannot move either, nor the row that waits for
// it in turn; one that may replace takes the name instead. waiterOf(j) is the row that takes
// row j's name, or -1; at most one does, since each new name is taken once. Each slice of rows
// goes to settled(begin, end) as decided before the chains, from the slice's thread; every row
// the chains change then goes to changed(i), on the caller's thread, the row that blocks it
// already decided for good.
template <class Rows, class WaiterOf, class Settled, class Changed>
void blockChains(const Rows &rows, RowDecision *out, std::size_t slices, WorkerPool *pool,
                 const WaiterOf &waiterOf, const Settled &settled, const Changed &changed)
{
    const std::size_t n = rows.count();
    if (std::none_of(out, out + n,
                     [](const RowDecision &d) { return d.status == RowStatus::Ok; })) {
        WorkerPool::run(pool, slices, [&](std::size_t slice) {
            settled(n * slice / slices, n * (slice + 1) / slices);
        });
        return; // nothing waits
    }
    std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> stuck(slices);
    WorkerPool::run(pool, slices, [&](std::size_t slice) {
        const std::size_t begin = n * slice / slices, end = n * (slice + 1) / slices;
        for (std::size_t j = begin; j < end; ++j) {
            if (out[j].status == RowStatus::Ok)
                continue;
            const long w = waiterOf(j);
            if (w >= 0 && std::size_t(w) != j && out[w].status == RowStatus::Ok)
                stuck[slice].emplace_back(std::uint32_t(j), std::uint32_t(w));
        }
        settled(begin, end);
    });
    for (const auto &part : stuck)
        for (const auto &[j, first] : part) {
            std::int32_t keeper = std::int32_t(j);
            for (long i = first; i >= 0 && std::size_t(i) != j && out[i].status == RowStatus::Ok;
                 i = waiterOf(std::size_t(i))) {
                if (rows.mayReplace(std::size_t(i))) {
                    out[i] = decided(RowStatus::Ok, Reason::Replaces, keeper);
                    changed(std::size_t(i));
                    break;
                }
                out[i] = decided(RowStatus::Conflict, Reason::KeptName, keeper);
                changed(std::size_t(i));
                keeper = std::int32_t(i);
            }
        }
}

// The rows of decideRows: new names asked for in row order, holders from the snapshots. Per
// row it keeps only what the caller does not: a view of the new name, where givenName is unset.
class SnapshotRows {
public:
    SnapshotRows(const std::vector<std::unique_ptr<DirectorySnapshot>> &snapshots,
                 const std::vector<int> &fds, const DecisionRows &rows,
                 const DecisionPolicy &policy)
        : snapshots_(snapshots), fds_(fds), rows_(rows), policy_(policy), hashes_(rows.count)
    {
        if (!rows.givenName)
            next_.resize(rows.count);
    }

    std::size_t count() const { return rows_.count; }
    std::uint32_t directoryOf(std::size_t i) const { return rows_.directoryOf(i); }
    std::string_view name(std::size_t i) const { return rows_.name(i); }
    std::string_view newName(std::size_t i) const
    {
        return next_.empty() ? rows_.givenName(i) : next_[i];
    }
    // The low half of the new name's hash, all that a table of claims this size looks at.
    std::uint64_t hash(std::size_t i) const { return hashes_[i]; }
    bool mayReplace(std::size_t i) const
    {
        return policy_.overwrite || (rows_.mayReplace && rows_.mayReplace(i));
    }
    std::string_view take(std::size_t i, int counter)
    {
        const std::string_view next = rows_.newName(i, counter);
        if (!next_.empty())
            next_[i] = next;
        hashes_[i] = std::uint32_t(DirectoryListing::hashOf(directoryOf(i), next));
        return next;
    }
    NameHolder holder(std::size_t i, std::string_view next)
    {
        const std::uint32_t d = directoryOf(i);
        return holderOf(
            *snapshots_[d], fds_[d], long(i), [&] { return rows_.identity(i); }, next,
            [&](const FileIdentity &id) { return rowWith(id); });
    }

private:
    // Entries of the run by identity, made only when a name turns out to be taken on disk.
    long rowWith(const FileIdentity &id)
    {
        if (!identitiesMade_) {
            identitiesMade_ = true;
            for (std::size_t i = 0; i < rows_.count; ++i) {
                const FileIdentity own = rows_.identity(i);
                if (own.known())
                    identities_.emplace(own, long(i));
            }
        }
        const auto it = identities_.find(id);
        return it == identities_.end() ? -1 : it->second;
    }

    const std::vector<std::unique_ptr<DirectorySnapshot>> &snapshots_;
    const std::vector<int> &fds_;
    const DecisionRows &rows_;
    const DecisionPolicy &policy_;
    std::vector<std::string_view> next_;
    std::vector<std::uint32_t> hashes_;
    std::unordered_map<FileIdentity, long, FileIdentityHash> identities_;
    bool identitiesMade_ = false;
};

bool counts(const RowDecision &d)
{
    return d.status == RowStatus::Ok ||
           (d.status == RowStatus::Unchanged && d.reason != Reason::NoResult);
}

} // namespace

std::vector<RowDecision>
decideRows(const std::vector<std::unique_ptr<DirectorySnapshot>> &snapshots,
           const std::vector<int> &fds, const DecisionRows &rows, const DecisionPolicy &policy)
{
    const std::size_t n = rows.count;
    std::vector<RowDecision> out(n);
    SnapshotRows in(snapshots, fds, rows, policy);
    {
        // The claims, the decision's largest table, go before the waiters come.
        Claims<SnapshotRows> claims(in, 1);
        // Sized for three slots per two rows rather than four per row: the table is the
        // decision's largest, and the rows' hashes settle most comparisons in a fuller one.
        claims.size({n - n / 4});
        const bool onlyCarriedOut = policy.counter == CounterRule::OnlyCarriedOut;
        Counter counter(policy.numbering);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t directory = in.directoryOf(i);
            const std::string_view next = in.take(i, counter.at(directory));
            RowDecision d =
                firstLook(in.name(i), next, in.mayReplace(i), [&] { return in.holder(i, next); });
            // Counting only what is carried out, a row that waits for an earlier row known to stay
            // is known to stay too before the next row's counter: the chains below agree.
            if (onlyCarriedOut && d.status == RowStatus::Ok && d.blockedBy >= 0 &&
                std::size_t(d.blockedBy) < i &&
                out[std::size_t(d.blockedBy)].status != RowStatus::Ok)
                d = in.mayReplace(i) ? decided(RowStatus::Ok, Reason::Replaces, d.blockedBy)
                                     : decided(RowStatus::Conflict, Reason::KeptName, d.blockedBy);
            if (takesPart(d)) {
                const long earlier = claims.claim(
                    0, i, in.hash(i), [next] { return next; }, d.status == RowStatus::Ok);
                if (earlier >= 0)
                    d = decided(RowStatus::Conflict, Reason::SameNewName, std::int32_t(earlier));
            }
            out[i] = d;
            if (!onlyCarriedOut || counts(d))
                counter.advance(directory);
        }
    }
    std::vector<std::int32_t> waiter(n, -1);
    for (std::size_t i = 0; i < n; ++i)
        if (out[i].blockedBy >= 0 && out[i].status == RowStatus::Ok)
            waiter[std::size_t(out[i].blockedBy)] = std::int32_t(i);
    blockChains(
        in, out.data(), 1, nullptr, [&](std::size_t j) { return long(waiter[j]); },
        [](std::size_t, std::size_t) {}, [](std::size_t) {});
    return out;
}

namespace {

// The rows of the preview: names and holders from the listing.
class ListingRowsOf {
public:
    explicit ListingRowsOf(const ListingRows &rows) : rows_(rows), listing_(*rows.listing) {}

    std::size_t count() const { return rows_.count; }
    std::size_t source(std::size_t k) const { return rows_.sources ? rows_.sources[k] : k; }
    std::size_t target(std::size_t k) const { return rows_.byListingRow ? source(k) : k; }
    std::uint32_t directoryOf(std::size_t k) const { return listing_.readOf[source(k)]; }
    std::string_view name(std::size_t k) const { return listing_.names[source(k)]; }
    std::string_view newName(std::size_t k) const { return (*rows_.newNames)[target(k)]; }
    std::uint64_t hash(std::size_t k) const { return rows_.hashes[k]; }
    bool mayReplace(std::size_t) const { return false; }
    bool selected(std::size_t row) const
    {
        return row < rows_.selected->size() && (*rows_.selected)[row];
    }

    // Where few entries stay outside the run, their own table stays in cache where the whole
    // listing's would not.
    void buildOutsiders()
    {
        const std::size_t total = listing_.size() + listing_.unlisted.size();
        const std::size_t outside = total - rows_.count;
        if (outside * 8 > total)
            return;
        // Every listed row chosen: only the unlisted entries stand outside, no walk over rows.
        const bool everyListedRow = rows_.count == listing_.size();
        std::size_t size = 16;
        while (size < outside * 2)
            size *= 2;
        outsiderIds_.assign(size, 0);
        outsiderHashes_.assign(size, 0);
        const auto insert = [&](std::size_t id, std::uint64_t hash) {
            std::size_t at = std::size_t(hash) & (size - 1);
            while (outsiderIds_[at] != 0)
                at = (at + 1) & (size - 1);
            outsiderIds_[at] = std::uint32_t(id + 1);
            outsiderHashes_[at] = hash;
        };
        for (std::size_t row = 0; !everyListedRow && row < listing_.size(); ++row)
            if (!selected(row))
                insert(row, DirectoryListing::hashOf(listing_.readOf[row], listing_.names[row]));
        for (std::size_t k = 0; k < listing_.unlisted.size(); ++k)
            insert(listing_.size() + k,
                   DirectoryListing::hashOf(listing_.unlistedReadOf[k], listing_.unlisted[k]));
        fewOutsiders_ = true;
    }
    [[gnu::always_inline]] void prefetch(std::size_t k) const
    {
        if (!fewOutsiders_)
            listing_.prefetch(hash(k));
    }
    NameHolder holder(std::size_t k, std::string_view next) const
    {
        const std::size_t read = directoryOf(k);
        const std::size_t id =
            fewOutsiders_ ? findOutsider(read, next, hash(k)) : listing_.find(read, next, hash(k));
        if (id == DirectoryListing::npos)
            return {};
        if (id < listing_.size() && selected(id))
            return {Holder::Row}; // which row the chains find by name
        const std::uint64_t ino = listing_.inodes[source(k)];
        if (id < listing_.size() && ino != 0 && listing_.inodes[id] == ino)
            return {Holder::SameFile};
        return {Holder::Outsider};
    }

private:
    std::size_t findOutsider(std::size_t read, std::string_view name, std::uint64_t hash) const
    {
        const std::size_t mask = outsiderIds_.size() - 1;
        for (std::size_t at = std::size_t(hash) & mask; outsiderIds_[at] != 0;
             at = (at + 1) & mask) {
            if (outsiderHashes_[at] == hash && listing_.holds(outsiderIds_[at] - 1, read, name))
                return outsiderIds_[at] - 1;
        }
        return DirectoryListing::npos;
    }

    const ListingRows &rows_;
    const DirectoryListing &listing_;
    bool fewOutsiders_ = false;
    std::vector<std::uint32_t> outsiderIds_; // listing id + 1; 0 for an empty slot
    std::vector<std::uint64_t> outsiderHashes_;
};

} // namespace

// The rows that take part in the claims, bucketed by part as the slices look at them: a chunk
// per slice and part, in one block sized for an even share of the slice's rows per part, and
// past that an overflow of the chunk's own, so that a part's walk finds its rows in row order.
// The top bit of a row says that it may take its name.
class TakingRows {
public:
    static constexpr std::uint32_t mayTake = 0x80000000u;

    TakingRows(const std::vector<std::size_t> &firstOfSlice, std::size_t parts)
        : parts_(parts), chunks_((firstOfSlice.size() - 1) * parts),
          // Chunks that threads fill side by side keep their counts a cache line apart.
          fill_(chunks_ * stride, 0), start_(chunks_ + 1, 0), overflow_(chunks_)
    {
        for (std::size_t slice = 0; slice + 1 < firstOfSlice.size(); ++slice) {
            const std::size_t rows = firstOfSlice[slice + 1] - firstOfSlice[slice];
            const double share = double(rows) / double(parts);
            // Hashes share the rows out about evenly: room for a few standard deviations more.
            const std::size_t room =
                parts == 1 ? rows : std::min(rows, std::size_t(share + 4 * std::sqrt(share) + 64));
            for (std::size_t p = 0; p < parts; ++p)
                start_[slice * parts + p + 1] = start_[slice * parts + p] + room;
        }
        for (Overflow &more : overflow_) {
            more.rows.makeScratch();
            more.hashes.makeScratch();
        }
        rows_.makeScratch();
        hashes_.makeScratch();
        rows_.resizeForOverwrite(start_[chunks_]);
        hashes_.resizeForOverwrite(start_[chunks_]);
    }

    void add(std::size_t slice, std::size_t part, std::uint32_t row, std::uint64_t hash)
    {
        const std::size_t c = slice * parts_ + part;
        std::size_t &n = fill_[c * stride];
        if (start_[c] + n < start_[c + 1]) {
            rows_[start_[c] + n] = row;
            hashes_[start_[c] + n] = hash;
            ++n;
            return;
        }
        Overflow &more = overflow_[c];
        more.rows.push_back(row);
        more.hashes.push_back(hash);
    }

    std::size_t rowsIn(std::size_t part) const
    {
        std::size_t n = 0;
        for (std::size_t c = part; c < chunks_; c += parts_)
            n += fill_[c * stride] + overflow_[c].rows.size();
        return n;
    }

    // Calls f(row, hash, hash of the row prefetchAhead on) for each row of the part in order.
    template <class F> void walk(std::size_t part, const F &f) const
    {
        for (std::size_t c = part; c < chunks_; c += parts_) {
            walkRun(rows_.data() + start_[c], hashes_.data() + start_[c], fill_[c * stride], f);
            walkRun(overflow_[c].rows.data(), overflow_[c].hashes.data(), overflow_[c].rows.size(),
                    f);
        }
    }

private:
    struct Overflow {
        NameList::Pages<std::uint32_t> rows;
        NameList::Pages<std::uint64_t> hashes;
    };
    template <class F>
    static void walkRun(const std::uint32_t *rows, const std::uint64_t *hashes, std::size_t n,
                        const F &f)
    {
        for (std::size_t i = 0; i < n; ++i)
            f(rows[i], hashes[i], i + prefetchAhead < n ? &hashes[i + prefetchAhead] : nullptr);
    }

    std::size_t parts_;
    std::size_t chunks_;
    // Each chunk's fill count on a cache line of its own: the slices' threads bump them.
    static constexpr std::size_t stride = 8;
    std::vector<std::size_t> fill_;
    std::vector<std::size_t> start_;
    NameList::Pages<std::uint32_t> rows_; // pages of their own: the heap would keep them
    NameList::Pages<std::uint64_t> hashes_;
    std::vector<Overflow> overflow_;
};

class ListingDecision::Impl {
public:
    Impl(RowDecision *out, const ListingRows &rows, const std::vector<std::size_t> &firstOfSlice,
         WorkerPool *pool)
        : out_(out), rows_(rows), in_(rows_), pool_(pool), parts_(partsFor(rows.count, pool)),
          claims_(in_, parts_), taking_(firstOfSlice, parts_)
    {
        in_.buildOutsiders();
    }

    void look(std::size_t slice, std::size_t k, std::string_view name, std::string_view next)
    {
        const RowDecision d = firstLook(name, next, false, [&] { return in_.holder(k, next); });
        // Field by field: a copy of the whole would read back the bytes just written apart,
        // which stalls on every row.
        // The rows' decisions are written in order: their lines are asked for ahead, or each
        // row's write would wait for its line.
        if (k + prefetchAhead < in_.count())
            __builtin_prefetch(&out_[k + prefetchAhead], 1);
        RowDecision &o = out_[k];
        o.other = d.other;
        o.blockedBy = d.blockedBy;
        o.status = d.status;
        o.reason = d.reason;
        o.viaTemporary = d.viaTemporary;
        if (takesPart(d)) {
            const std::uint64_t hash = in_.hash(k);
            taking_.add(slice, claims_.partOf(hash),
                        std::uint32_t(k) | (d.status == RowStatus::Ok ? TakingRows::mayTake : 0),
                        hash);
        }
    }

    void finish(const std::function<void(std::size_t, std::size_t)> &settled,
                const std::function<void(std::size_t)> &changed)
    {
        // Who gets each name: partitions by hash, each row in exactly one, in row order within
        // it.
        std::vector<std::size_t> rowsIn(parts_);
        for (std::size_t p = 0; p < parts_; ++p)
            rowsIn[p] = taking_.rowsIn(p);
        claims_.size(rowsIn);
        WorkerPool::run(pool_, parts_, [&](std::size_t part) {
            NameList::Walker newNameOf(*rows_.newNames);
            taking_.walk(part,
                         [&](std::uint32_t row, std::uint64_t hash, const std::uint64_t *ahead) {
                             if (ahead)
                                 claims_.prefetch(part, *ahead);
                             const std::size_t k = row & ~TakingRows::mayTake;
                             const long earlier = claims_.claim(
                                 part, k, hash, [&] { return newNameOf(in_.target(k)); },
                                 (row & TakingRows::mayTake) != 0);
                             if (earlier >= 0)
                                 out_[k] = decided(RowStatus::Conflict, Reason::SameNewName,
                                                   std::int32_t(earlier));
                         });
        });
        // The row that waits for a name is the one that takes it.
        const std::size_t slices = std::max<std::size_t>(
            1, std::min<std::size_t>((pool_ ? pool_->size() : 1) * 4, in_.count() / sliceRows));
        blockChains(
            in_, out_, slices, pool_,
            [&](std::size_t j) { return claims_.taker(in_.directoryOf(j), in_.name(j)); }, settled,
            changed);
    }

private:
    static std::size_t partsFor(std::size_t count, WorkerPool *pool)
    {
        const std::size_t threads = pool ? pool->size() : 1;
        return std::max<std::size_t>(1, std::min<std::size_t>(threads, count / sliceRows));
    }

    RowDecision *out_;
    const ListingRows rows_;
    ListingRowsOf in_;
    WorkerPool *pool_;
    const std::size_t parts_;
    Claims<ListingRowsOf> claims_;
    TakingRows taking_;
};

ListingDecision::ListingDecision(RowDecision *out, const ListingRows &rows,
                                 const std::vector<std::size_t> &firstOfSlice, WorkerPool *pool)
    : impl_(std::make_unique<Impl>(out, rows, firstOfSlice, pool))
{
}

ListingDecision::~ListingDecision() = default;

void ListingDecision::look(std::size_t slice, std::size_t k, std::string_view name,
                           std::string_view next)
{
    impl_->look(slice, k, name, next);
}

void ListingDecision::finish(const std::function<void(std::size_t, std::size_t)> &settled,
                             const std::function<void(std::size_t)> &changed)
{
    impl_->finish(settled, changed);
}
