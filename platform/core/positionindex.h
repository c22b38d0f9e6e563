// Platform::PositionIndex: positions of records kept in an array (their order of taking), found
// by the hash of a text of theirs (a number, an EAN, a folded name). A lookup hands every position
// of that hash, and the caller compares the text itself. Open addressing in one array: nothing is
// allocated per record, and nothing is freed record by record at the end, where an index of hash
// nodes over thousands of records cost more to free than to fill. The hashes are the caller's,
// seeded at random (qHash(text, seed)) as Qt seeds those of its own hashes.
#pragma once

#include <QtGlobal>

#include <vector>

namespace Platform {

class PositionIndex
{
public:
    // Room for about n positions without growing.
    void reserve(int n);
    void insert(uint hash, int position);
    // Forgets the position under the hash (one entry of it); nothing when it is not there.
    void remove(uint hash, int position);
    void clear() { *this = PositionIndex(); }
    // f(position) for each position of the hash until f returns true; that position, or -1.
    template <typename F>
    int find(uint hash, F &&f) const
    {
        if (m_slots.empty())
            return -1;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot &slot = m_slots[i];
            if (slot.position == kEmpty)
                return -1;
            if (slot.hash == hash && slot.position >= 0 && f(slot.position))
                return slot.position;
        }
    }

private:
    struct Slot
    {
        uint hash;
        int position;
    };
    static constexpr int kEmpty = -1, kRemoved = -2;
    void rehash(size_t size);
    std::vector<Slot> m_slots;
    size_t m_filled = 0; // slots in use or removed
    size_t m_live = 0;
};

} // namespace Platform
