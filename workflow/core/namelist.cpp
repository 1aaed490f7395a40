#include "workflow/core/namelist.h"

#include "workflow/core/decision.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

namespace {
constexpr std::size_t hugePage = std::size_t(2) << 20;
} // namespace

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
    if (n > capacity_) {
        release();
        grow(n);
    } else if (n) {
        std::memset(data_, 0, n * sizeof(T));
    }
    size_ = n;
}

template <class T> void NameList::Pages<T>::grow(std::size_t atLeast)
{
    static const std::size_t smallPage = std::size_t(::sysconf(_SC_PAGESIZE));
    std::size_t wanted = std::max({atLeast, capacity_ * 2, smallPage / sizeof(T)});
    const bool huge = huge_ && wanted * sizeof(T) >= hugePage;
    const std::size_t page = huge ? hugePage : smallPage;
    if (wanted > std::numeric_limits<std::size_t>::max() / sizeof(T) - page)
        throw std::bad_alloc();
    const std::size_t bytes = (wanted * sizeof(T) + page - 1) / page * page;
    // A fresh mapping and a copy rather than mremap, which race detectors cannot follow.
    void *at = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED)
        throw std::bad_alloc();
    if (huge)
        ::madvise(at, bytes, MADV_HUGEPAGE); // only a hint: without it the pages are small
    if (data_) {
        std::memcpy(at, data_, size_ * sizeof(T));
        ::munmap(data_, capacity_ * sizeof(T));
    }
    data_ = static_cast<T *>(at);
    capacity_ = bytes / sizeof(T);
}

template <class T> void NameList::Pages<T>::release()
{
    if (data_)
        ::munmap(data_, capacity_ * sizeof(T));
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
