#pragma once

#include <array>

// A fixed table of 255 usable slots, as the socket table and the window table keep them.
// Slot 0 is never used. An entry takes the lowest free slot, searching no further than
// one past the highest slot in use; searches run downward from the highest slot; removing the
// entry in the highest slot lowers the highest slot by one only (lower empty slots are skipped
// by later searches).
template <typename T> class CSlotTable {
public:
    static constexpr int kSlots = 255;

    int count() const { return entries; }
    int highest() const { return highestSlot; }
    T at(int slot) const { return slot >= 0 && slot <= kSlots ? table[slot] : T{}; }

    // The highest slot whose entry satisfies `matches`, or 0.
    template <typename Predicate> int findIf(Predicate matches) const {
        if (entries <= 0)
            return 0;
        int slot = highestSlot;
        while (slot > 0 && !(table[slot] != T{} && matches(table[slot])))
            --slot;
        return slot;
    }

    // The slot that holds `item`, or 0.
    int find(const T& item) const {
        return findIf([&item](const T& entry) { return entry == item; });
    }

    // The slot taken, or 0 when the table is full.
    int add(const T& item) {
        if (entries >= kSlots)
            return 0;
        int slot = 1;
        while (slot <= highestSlot && table[slot] != T{})
            ++slot;
        if (slot > kSlots)
            return 0;
        table[slot] = item;
        ++entries;
        if (slot > highestSlot)
            highestSlot = slot;
        return slot;
    }

    // Empties one slot holding `item`; false when none does.
    bool remove(const T& item) {
        const int slot = find(item);
        if (slot == 0)
            return false;
        table[slot] = T{};
        --entries;
        if (slot >= highestSlot)
            --highestSlot;
        return true;
    }

private:
    std::array<T, kSlots + 1> table{};
    int entries = 0;
    int highestSlot = 0;
};
