#pragma once

#include "workflow/core/rowiterator.h"

#include <cstddef>
#include <vector>

// One value per row that costs nothing while every row has the same one, as the rows of a
// flat read all come from one directory; the first differing value turns it into an array.
//
//   UniformColumn<int> c; c.push_back(3); c.push_back(3);   c[1] == 3, no array yet
//   c.push_back(5);                                          c[2] == 5, an array of three
template <class T> class UniformColumn {
public:
    using const_iterator = RowIterator<UniformColumn>;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T operator[](std::size_t row) const { return values_.empty() ? first_ : values_[row]; }
    T at(std::size_t row) const { return (*this)[row]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size_); }

    void push_back(T value)
    {
        if (values_.empty()) {
            if (size_ == 0 || value == first_) {
                first_ = value;
                ++size_;
                return;
            }
            values_.reserve(reserved_ > size_ ? reserved_ : size_ + 1);
            values_.assign(size_, first_);
        }
        values_.push_back(value);
        ++size_;
    }
    // Kept for when the rows stop being uniform.
    void reserve(std::size_t rows)
    {
        reserved_ = rows;
        if (!values_.empty())
            values_.reserve(rows);
    }
    void clear()
    {
        values_.clear();
        values_.shrink_to_fit();
        size_ = 0;
        reserved_ = 0;
    }

private:
    std::vector<T> values_; // empty while every row holds first_
    T first_{};
    std::size_t size_ = 0;
    std::size_t reserved_ = 0;
};
