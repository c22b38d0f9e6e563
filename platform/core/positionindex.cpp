// Positions of records by the hash of a text.
#include "positionindex.h"

#include <QtGlobal>

namespace Platform {

void PositionIndex::reserve(int n)
{
    size_t size = 16;
    while (size < 2 * size_t(qMax(n, 0)))
        size *= 2;
    if (size > m_slots.size())
        rehash(size);
}

void PositionIndex::rehash(size_t size)
{
    std::vector<Slot> old(size, Slot{0, kEmpty});
    old.swap(m_slots);
    const size_t mask = size - 1;
    for (const Slot &slot : old) {
        if (slot.position < 0)
            continue;
        size_t i = slot.hash & mask;
        while (m_slots[i].position != kEmpty)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
    m_filled = m_live;
}

void PositionIndex::insert(uint hash, int position)
{
    // At most half the slots taken, removed ones counted: every chain ends at an empty slot.
    if (2 * (m_filled + 1) > m_slots.size()) {
        // Removed slots go; a quarter at most is taken afterwards.
        size_t size = qMax<size_t>(16, m_slots.size());
        while (4 * (m_live + 1) > size)
            size *= 2;
        rehash(size);
    }
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i].position >= 0)
        i = (i + 1) & mask;
    if (m_slots[i].position == kEmpty)
        ++m_filled;
    m_slots[i] = Slot{hash, position};
    ++m_live;
}

void PositionIndex::remove(uint hash, int position)
{
    if (m_slots.empty())
        return;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask; m_slots[i].position != kEmpty; i = (i + 1) & mask) {
        if (m_slots[i].hash == hash && m_slots[i].position == position) {
            m_slots[i].position = kRemoved;
            --m_live;
            return;
        }
    }
}

} // namespace Platform
