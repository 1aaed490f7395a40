#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Unsigned numbers, one per row, in four bytes each while every one fits there, as ext4's
// inode numbers always do; the first larger one widens the column to eight bytes a row.
//
//   NarrowColumn c; c.push_back(7);          four bytes a row
//   c.push_back(1ull << 40);                 eight bytes a row, c[0] == 7
class NarrowColumn {
public:
    std::size_t size() const { return wide_.empty() ? narrow_.size() : wide_.size(); }
    bool empty() const { return size() == 0; }
    std::uint64_t operator[](std::size_t row) const
    {
        return wide_.empty() ? narrow_[row] : wide_[row];
    }
    void reserve(std::size_t rows)
    {
        if (wide_.empty())
            narrow_.reserve(rows);
        else
            wide_.reserve(rows);
    }
    void push_back(std::uint64_t value)
    {
        if (wide_.empty()) {
            if (value <= 0xFFFFFFFFull) {
                narrow_.push_back(std::uint32_t(value));
                return;
            }
            wide_.reserve(narrow_.capacity() > narrow_.size() ? narrow_.capacity()
                                                              : narrow_.size() + 1);
            wide_.assign(narrow_.begin(), narrow_.end());
            std::vector<std::uint32_t>().swap(narrow_);
        }
        wide_.push_back(value);
    }

private:
    std::vector<std::uint32_t> narrow_;
    std::vector<std::uint64_t> wide_; // empty until a number needs it
};
