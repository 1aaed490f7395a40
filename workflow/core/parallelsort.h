/*
 * Sorts slices of a vector on the pool, then merges neighbouring runs in rounds that double their
 * width, moving the items between the vector and a second buffer of equal size. Each round needs
 * the one before it complete, so pool.run must return only when its tasks are done.
 */
#pragma once

#include "workflow/core/workerpool.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

// Sorts a large vector on several cores: sorted slices, merged pairwise. Small ones are sorted
// on the caller's thread. Not stable: less must be a total order.
template <typename T, typename Less>
void parallelSort(std::vector<T> &items, const Less &less, WorkerPool &pool)
{
    constexpr std::size_t sliceMinimum = 32768;
    std::size_t slices = 1;
    // 100000 items on 8 workers give 2 slices, since 4 would hold only 25000 each. Doubling keeps
    // the count a power of two, so every round pairs its runs without a remainder.
    while (slices * 2 <= pool.size() && items.size() / (slices * 2) >= sliceMinimum)
        slices *= 2;
    if (slices == 1) {
        std::sort(items.begin(), items.end(), less);
        return;
    }
    std::vector<std::size_t> bounds(slices + 1);
    for (std::size_t s = 0; s <= slices; ++s)
        bounds[s] = items.size() * s / slices;
    pool.run(slices, [&](std::size_t s) {
        std::sort(items.begin() + std::ptrdiff_t(bounds[s]),
                  items.begin() + std::ptrdiff_t(bounds[s + 1]), less);
    });
    std::vector<T> other(items.size());
    std::vector<T> *from = &items, *to = &other;
    for (std::size_t width = 1; width < slices; width *= 2) {
        const std::size_t pairs = slices / (width * 2);
        pool.run(pairs, [&](std::size_t p) {
            const std::size_t lo = bounds[p * width * 2], mid = bounds[p * width * 2 + width],
                              hi = bounds[p * width * 2 + width * 2];
            std::merge(from->begin() + std::ptrdiff_t(lo), from->begin() + std::ptrdiff_t(mid),
                       from->begin() + std::ptrdiff_t(mid), from->begin() + std::ptrdiff_t(hi),
                       to->begin() + std::ptrdiff_t(lo), less);
        });
        std::swap(from, to);
    }
    // After an odd number of rounds, as with 2 slices, the result lies in other.
    if (from != &items)
        items.swap(other);
}
