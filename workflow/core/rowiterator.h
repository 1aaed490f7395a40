#pragma once

#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>

// Walks rows 0, 1, ... of a container that hands out row r as at(r), for columns that keep no
// array of their rows to point into.
template <class Of> class RowIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using reference = decltype(std::declval<const Of &>().at(0));
    using value_type = std::remove_cv_t<std::remove_reference_t<reference>>;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type *;

    RowIterator(const Of *of, std::size_t row) : of(of), row(row) {}
    reference operator*() const { return of->at(row); }
    RowIterator &operator++()
    {
        ++row;
        return *this;
    }
    bool operator==(const RowIterator &other) const { return row == other.row; }
    bool operator!=(const RowIterator &other) const { return row != other.row; }

private:
    const Of *of;
    std::size_t row;
};
