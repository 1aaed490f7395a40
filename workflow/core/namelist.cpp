#include "workflow/core/namelist.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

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
