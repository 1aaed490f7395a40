#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// How the counter runs over the rows in their order: once over all of them, or in each
// directory afresh (a recursive read's directories each numbered from the start).
enum class Numbering : std::uint8_t { Running, PerDirectory };

// The counter a run gives the next row of a directory, advanced as rows take their numbers.
class Counter {
public:
    explicit Counter(Numbering numbering = Numbering::Running) : numbering_(numbering) {}

    int at(std::size_t directory) const
    {
        if (numbering_ == Numbering::Running)
            return running_;
        return directory < next_.size() ? next_[directory] : 0;
    }
    void advance(std::size_t directory)
    {
        if (numbering_ == Numbering::Running) {
            ++running_;
            return;
        }
        if (directory >= next_.size())
            next_.resize(directory + 1, 0);
        ++next_[directory];
    }

private:
    Numbering numbering_;
    int running_ = 0;
    std::vector<int> next_;
};

// The counter of each counted row, every counted row advancing it; counted has one flag per
// row (missing flags count as clear), and rows not counted get -1.
//
//   directories 0 1 0 0, all counted:  Running 0 1 2 3,  PerDirectory 0 0 1 2
template <typename DirectoryOf>
std::vector<int> countersOf(std::size_t rows, const DirectoryOf &directoryOf,
                            const std::vector<char> &counted, Numbering numbering)
{
    std::vector<int> out(rows, -1);
    Counter counter(numbering);
    for (std::size_t row = 0; row < rows && row < counted.size(); ++row) {
        if (!counted[row])
            continue;
        const std::size_t d = directoryOf(row);
        out[row] = counter.at(d);
        counter.advance(d);
    }
    return out;
}
