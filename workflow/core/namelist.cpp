#include "workflow/core/namelist.h"

#include "workflow/core/decision.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::size_t hugePage = std::size_t(2) << 20;
// What the scratch buffers leave for the next ones: a keystroke's tables over 100 000 rows.
constexpr std::size_t keptScratchBytes = std::size_t(8) << 20;

std::size_t pageSize()
{
    static const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    return page;
}

// Mappings that scratch buffers gave back, for the next ones to take.
class KeptScratch {
public:
    // A kept mapping of at least bytes, or null; its length into bytes.
    void *take(std::size_t &bytes)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto best = kept_.end();
        for (auto it = kept_.begin(); it != kept_.end(); ++it)
            if (it->second >= bytes && (best == kept_.end() || it->second < best->second))
                best = it;
        if (best == kept_.end())
            return nullptr;
        void *at = best->first;
        bytes = best->second;
        held_ -= bytes;
        kept_.erase(best);
        return at;
    }
    bool keep(void *at, std::size_t bytes)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (held_ + bytes > keptScratchBytes)
            return false;
        kept_.emplace_back(at, bytes);
        held_ += bytes;
        return true;
    }

    std::size_t held()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return held_;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<void *, std::size_t>> kept_;
    std::size_t held_ = 0;
};

KeptScratch &keptScratch()
{
    static KeptScratch *kept = new KeptScratch; // outlives every buffer
    return *kept;
}

} // namespace

std::size_t NameList::keptScratchBytes()
{
    return keptScratch().held();
}

template <class T> void NameList::Pages<T>::append(const T *values, std::size_t n)
{
    if (n == 0)
        return;
    if (size_ + n > capacity_)
        grow(size_ + n);
    std::memcpy(data_ + size_, values, n * sizeof(T));
    size_ += n;
}

template <class T> void NameList::Pages<T>::assignZeroes(std::size_t n)
{
    bool cleared = false;
    if (n > capacity_) {
        release();
        cleared = grow(n);
    }
    // The types kept here are plain data, zero a valid value of each.
    if (n && !cleared)
        std::memset(static_cast<void *>(data_), 0, n * sizeof(T));
    size_ = n;
}

template <class T> bool NameList::Pages<T>::grow(std::size_t atLeast)
{
    const std::size_t smallPage = pageSize();
    std::size_t wanted = std::max({atLeast, capacity_ * 2, smallPage / sizeof(T)});
    const bool huge = scratch_ && wanted * sizeof(T) >= hugePage;
    const std::size_t page = huge ? hugePage : smallPage;
    if (wanted > std::numeric_limits<std::size_t>::max() / sizeof(T) - page)
        throw std::bad_alloc();
    std::size_t bytes = (wanted * sizeof(T) + page - 1) / page * page;
    void *at = scratch_ && !huge ? keptScratch().take(bytes) : nullptr;
    const bool fresh = at == nullptr;
    if (fresh) {
        // A fresh mapping and a copy rather than mremap, which race detectors cannot follow.
        at = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at == MAP_FAILED)
            throw std::bad_alloc();
        if (huge)
            ::madvise(at, bytes, MADV_HUGEPAGE); // only a hint: without it the pages are small
#ifdef MADV_POPULATE_WRITE
        // A small scratch buffer is written whole: its pages come in at once here, rather
        // than one fault at a time in every thread, which then queue on the page table's lock.
        // Huge pages are few to fault in, and their clearing is best shared by the threads. A
        // hint too: where refused, the writes fault the pages in.
        if (scratch_ && !huge)
            ::madvise(at, bytes, MADV_POPULATE_WRITE);
#endif
    }
    const std::size_t size = size_;
    if (data_) {
        std::memcpy(at, data_, size * sizeof(T));
        release();
    }
    size_ = size;
    data_ = static_cast<T *>(at);
    capacity_ = bytes / sizeof(T);
    return fresh;
}

template <class T> void NameList::Pages<T>::release()
{
    if (data_) {
        const std::size_t bytes =
            (capacity_ * sizeof(T) + pageSize() - 1) / pageSize() * pageSize();
        // Only room that a later buffer may take is kept: huge pages are mapped fresh each time.
        if (!scratch_ || bytes >= hugePage || !keptScratch().keep(data_, bytes))
            ::munmap(data_, bytes);
    }
    data_ = nullptr;
    size_ = capacity_ = 0;
}

template class NameList::Pages<char>;
template class NameList::Pages<std::uint8_t>;
template class NameList::Pages<std::uint32_t>;
template class NameList::Pages<std::uint64_t>;
// The preview's decisions, a row each.
template class NameList::Pages<RowDecision>;

void NameList::Segment::push_back(std::string_view name)
{
    // Offsets are 32 bits: a segment stops at 4 GiB rather than wrapping.
    if (bytes.size() + name.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("name segment over 4 GiB");
    bytes.append(name.data(), name.size());
    ends.push_back(std::uint32_t(bytes.size()));
}

std::string_view NameList::operator[](std::size_t row) const
{
    if (segments_.size() == 1)
        return segments_.front()[row];
    const auto after = std::upper_bound(firsts_.begin(), firsts_.end(), row);
    const std::size_t s = std::size_t(after - firsts_.begin()) - 1;
    return segments_[s][row - firsts_[s]];
}

void NameList::push_back(std::string_view name)
{
    if (segments_.empty()) {
        segments_.emplace_back();
        firsts_.push_back(0);
    }
    segments_.back().push_back(name);
    ++rows_;
}

void NameList::clear()
{
    for (Segment &s : segments_)
        s.clear();
    // One segment left, so that later push_backs keep its room.
    if (segments_.size() > 1)
        segments_.resize(1);
    firsts_.assign(segments_.size(), 0);
    rows_ = 0;
}

void NameList::reserve(std::size_t rows, std::size_t bytes)
{
    if (segments_.empty()) {
        segments_.emplace_back();
        firsts_.push_back(0);
    }
    segments_.back().ends.reserve(rows);
    segments_.back().bytes.reserve(bytes);
}

void NameList::resetSegments(std::size_t n)
{
    segments_.resize(std::max<std::size_t>(n, 1));
    for (Segment &s : segments_)
        s.clear();
    firsts_.assign(segments_.size(), 0);
    rows_ = 0;
}

void NameList::seal()
{
    rows_ = 0;
    firsts_.resize(segments_.size());
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        firsts_[i] = rows_;
        rows_ += segments_[i].size();
    }
}

void NameList::append(const NameList &other)
{
    if (other.empty())
        return;
    if (segments_.empty()) {
        segments_.emplace_back();
        firsts_.push_back(0);
    }
    Segment &last = segments_.back();
    last.bytes.reserve(last.bytes.size() + other.bytesHeld());
    last.ends.reserve(last.ends.size() + other.size());
    for (std::size_t i = 0; i < other.size(); ++i)
        last.push_back(other[i]);
    rows_ += other.size();
}

std::size_t NameList::bytesHeld() const
{
    std::size_t n = 0;
    for (const Segment &s : segments_)
        n += s.bytes.size();
    return n;
}

bool NameList::operator==(const NameList &other) const
{
    if (size() != other.size())
        return false;
    for (std::size_t i = 0; i < size(); ++i)
        if ((*this)[i] != other[i])
            return false;
    return true;
}

std::vector<std::string> NameList::toStrings() const
{
    std::vector<std::string> out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i)
        out.emplace_back((*this)[i]);
    return out;
}
