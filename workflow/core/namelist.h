#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Rows of names as bytes, kept in a few large buffers instead of one string per row: a million
// names then cost their bytes and four bytes each, and a walk over them stays in cache order.
// A list is made of segments so that threads can each fill one of their own.
//
//   NameList l; l.push_back("a.txt"); l.push_back("b");   l[1] == "b", l.size() == 2
class NameList {
public:
    struct Segment {
        std::string bytes;
        std::vector<std::uint32_t> ends; // end of each row's bytes in bytes
        void clear()
        {
            bytes.clear();
            ends.clear();
        }
        void push_back(std::string_view name);
        std::size_t size() const { return ends.size(); }
        std::string_view operator[](std::size_t i) const
        {
            const std::uint32_t begin = i == 0 ? 0 : ends[i - 1];
            return std::string_view(bytes.data() + begin, ends[i] - begin);
        }
    };

    std::size_t size() const { return rows_; }
    bool empty() const { return rows_ == 0; }
    std::string_view operator[](std::size_t row) const;

    void push_back(std::string_view name);
    // Drops every row; the buffers keep their room for the next fill.
    void clear();
    void reserve(std::size_t rows, std::size_t bytes);

    // Filling by segment: make n empty segments, fill each (from any thread, one per thread),
    // then seal, which counts the rows.
    void resetSegments(std::size_t n);
    Segment &segment(std::size_t i) { return segments_[i]; }
    void seal();
    std::size_t segmentCount() const { return segments_.size(); }

    // Appends every row of other after the rows of this list.
    void append(const NameList &other);

    std::size_t bytesHeld() const;
    bool operator==(const NameList &other) const;
    std::vector<std::string> toStrings() const;

private:
    std::vector<Segment> segments_;
    std::vector<std::size_t> firsts_; // first row of each segment
    std::size_t rows_ = 0;
};
