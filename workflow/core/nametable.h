#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

// Names to indexes with open addressing: one array of slots, each with half the name's hash, so a
// lookup among 100 000 names touches a slot and one name instead of a chain of nodes. The
// names stay where the caller keeps them; keyOf(index) gives the name of an index.
template <class KeyOf> class NameTable {
public:
    explicit NameTable(KeyOf keyOf) : keyOf(std::move(keyOf)) {}

    static std::uint64_t hash(std::string_view name)
    {
        return std::uint64_t(std::hash<std::string_view>()(name));
    }

    void reserve(std::size_t count)
    {
        std::size_t size = 16;
        while (size < count * 2)
            size *= 2;
        if (size > slots.size())
            rehash(size);
    }

    // The index stored under name, or -1.
    long find(std::string_view name) const
    {
        if (slots.empty())
            return -1;
        const std::uint64_t h = hash(name);
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot &s = slots[i];
            if (s.index == empty)
                return -1;
            if (s.index != removed && s.hash == std::uint32_t(h >> 32) && keyOf(s.index) == name)
                return long(s.index);
        }
    }

    // Keeps an index already stored under the name, as std::unordered_map::emplace does.
    void insert(std::string_view name, std::uint32_t index)
    {
        if ((used + 1) * 2 > slots.size())
            rehash(slots.empty() ? 16 : slots.size() * 2);
        const std::uint64_t h = hash(name);
        std::size_t target = SIZE_MAX;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot &s = slots[i];
            if (s.index == empty) {
                if (target == SIZE_MAX) {
                    target = i;
                    ++used;
                }
                break;
            }
            if (s.index == removed) {
                if (target == SIZE_MAX)
                    target = i;
            } else if (s.hash == std::uint32_t(h >> 32) && keyOf(s.index) == name) {
                return;
            }
        }
        slots[target] = Slot{std::uint32_t(h >> 32), index};
    }

    void erase(std::string_view name)
    {
        if (slots.empty())
            return;
        const std::uint64_t h = hash(name);
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            Slot &s = slots[i];
            if (s.index == empty)
                return;
            if (s.index != removed && s.hash == std::uint32_t(h >> 32) && keyOf(s.index) == name) {
                s.index = removed;
                return;
            }
        }
    }

private:
    static constexpr std::uint32_t empty = 0xffffffffu;
    static constexpr std::uint32_t removed = 0xfffffffeu;
    struct Slot {
        std::uint32_t hash = 0; // the high half: the low bits pick the slot
        std::uint32_t index = empty;
    };

    void rehash(std::size_t size)
    {
        std::vector<Slot> old(size);
        old.swap(slots);
        mask = size - 1;
        used = 0;
        for (const Slot &s : old) {
            if (s.index == empty || s.index == removed)
                continue;
            std::size_t i = hash(keyOf(s.index)) & mask;
            while (slots[i].index != empty)
                i = (i + 1) & mask;
            slots[i] = s;
            ++used;
        }
    }

    KeyOf keyOf;
    std::vector<Slot> slots;
    std::size_t mask = 0;
    std::size_t used = 0; // slots not empty, removed ones included
};
