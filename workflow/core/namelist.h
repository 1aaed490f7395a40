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
    // A growable array of plain values in pages of its own, given back to the system when it
    // goes: the rows of one keystroke's preview then leave nothing behind in the heap when the
    // next keystroke's replace them.
    template <class T> class Pages {
    public:
        Pages() = default;
        Pages(const Pages &other) { append(other.data_, other.size_); }
        Pages(Pages &&other) noexcept { swap(other); }
        Pages &operator=(Pages other) noexcept
        {
            swap(other);
            return *this;
        }
        ~Pages() { release(); }
        void swap(Pages &other) noexcept
        {
            std::swap(data_, other.data_);
            std::swap(size_, other.size_);
            std::swap(capacity_, other.capacity_);
            std::swap(scratch_, other.scratch_);
        }

        // For buffers filled whole and dropped soon, as a keystroke's are: mapped in huge pages
        // where the system has them, so that a million rows fault a few pages in rather than
        // thousands, and the pages of small ones kept for the next (a few MiB in all).
        void makeScratch() { scratch_ = true; }

        std::size_t size() const { return size_; }
        const T *data() const { return data_; }
        const T &operator[](std::size_t i) const { return data_[i]; }
        T &operator[](std::size_t i) { return data_[i]; }
        // n elements whose values the caller writes: fresh pages hold zeroes, reused ones
        // whatever was there.
        void resizeForOverwrite(std::size_t n)
        {
            reserve(n);
            size_ = n;
        }
        // n zeroes: a fresh mapping has them already, reused or kept room is cleared.
        void assignZeroes(std::size_t n);
        void clear() { size_ = 0; }
        void reserve(std::size_t n)
        {
            if (n > capacity_)
                grow(n);
        }
        void push_back(T value)
        {
            if (size_ == capacity_)
                grow(size_ + 1);
            data_[size_++] = value;
        }
        void append(const T *values, std::size_t n);

    private:
        // Whether the room is a fresh mapping, which holds zeroes.
        bool grow(std::size_t atLeast);
        void release();

        T *data_ = nullptr;
        std::size_t size_ = 0;
        std::size_t capacity_ = 0;
        bool scratch_ = false;
    };

    // A cache line of its own: threads fill neighbouring segments at once, and the sizes
    // each one writes per row would otherwise bounce between them.
    struct alignas(64) Segment {
        Pages<char> bytes;
        Pages<std::uint32_t> ends; // end of each row's bytes in bytes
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

    // Bytes of pages that scratch buffers gave back and the next ones may take.
    static std::size_t keptScratchBytes();

    std::size_t size() const { return rows_; }
    bool empty() const { return rows_ == 0; }
    std::string_view operator[](std::size_t row) const;

    // Reads rows in rising order, as a walk over a slice does: it finds each row's segment
    // from the last one's instead of searching all of them.
    class Walker {
    public:
        explicit Walker(const NameList &list) : list_(list) {}
        std::string_view operator()(std::size_t row)
        {
            const std::size_t n = list_.segments_.size();
            if (row < list_.firsts_[segment_])
                segment_ = 0;
            while (segment_ + 1 < n && row >= list_.firsts_[segment_ + 1])
                ++segment_;
            return list_.segments_[segment_][row - list_.firsts_[segment_]];
        }

    private:
        const NameList &list_;
        std::size_t segment_ = 0;
    };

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
