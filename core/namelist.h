#pragma once

#include <QString>
#include <vector>

// A 1-based list of names. It starts with room for indexes 0 to 10 and, whenever a new count
// is a multiple of 10, grows to room for count + 10 before the name is stored, so the slot
// just past the last name can always be read: it is empty and equals no name.
class NameList
{
public:
    void add(const QString &name)
    {
        ++m_count;
        if (m_slots.empty())
            m_slots.resize(initialSlots); // made at the first name: most lists of a search stay empty
        if (m_count % 10 == 0)
            m_slots.resize(m_count + 11);
        m_slots[m_count] = name;
    }

    int count() const { return m_count; }
    // Any index from 0 to highestIndex().
    const QString &at(int index) const
    {
        static const QString none;
        if (m_slots.empty() && index >= 0 && index < initialSlots)
            return none;
        return m_slots.at(index);
    }
    int highestIndex() const { return m_slots.empty() ? initialSlots - 1 : int(m_slots.size()) - 1; }

private:
    static constexpr int initialSlots = 11;
    std::vector<QString> m_slots;
    int m_count = 0;
};
