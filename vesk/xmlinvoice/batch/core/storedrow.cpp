// One archive row of a stored invoice, read by column name.
#include "storedrow.h"

namespace {

inline ushort codePoint(QChar c)
{
    return c.unicode();
}

inline ushort codePoint(char c)
{
    // Goes through uchar because plain char may be signed: a Latin-1 "ä" (0xE4) would otherwise
    // widen to 0xFFE4 and neither hash nor compare equal to the same letter in a QString.
    return uchar(c);
}

// A hash of the characters' code points, the same for a name as QString and as Latin-1 text.
template<typename Char>
uint nameHash(const Char *chars, int size)
{
    uint h = 2166136261u;
    for (int i = 0; i < size; ++i)
        h = (h ^ uint(codePoint(chars[i]))) * 16777619u;
    return h;
}

template<typename Char>
bool sameName(const QString &name, const Char *chars, int size)
{
    if (name.size() != size)
        return false;
    const QChar *n = name.constData();
    for (int i = 0; i < size; ++i)
        if (n[i].unicode() != codePoint(chars[i]))
            return false;
    return true;
}

} // namespace

StoredRow::Columns::Columns(const QStringList &names)
    : m_size(names.size())
{
    // The slot count stays a power of two, so that the mask can replace a modulo, and at least
    // twice the number of names: 8 names get 16 slots, 9 get 32. At least half the slots thus stay
    // empty, which is what ends the probing in placeOf.
    size_t slotCount = 16;
    while (slotCount < size_t(names.size()) * 2)
        slotCount *= 2;
    m_slots.assign(slotCount, 0);
    const size_t mask = slotCount - 1;
    for (int c = 0; c < names.size(); ++c) {
        const QString &name = names.at(c);
        const int known = placeOf(name.constData(), name.size());
        if (known >= 0) {
            // A name listed twice: its last place counts.
            for (int n = 0; n < m_names.size(); ++n)
                if (m_names.at(n) == name)
                    m_places[size_t(n)] = c;
            continue;
        }
        size_t i = nameHash(name.constData(), name.size()) & mask;
        while (m_slots[i])
            i = (i + 1) & mask;
        m_names << name;
        m_places.push_back(c);
        // Taken after the append, so the number is the name's index plus one and 0 stays free to
        // mean an empty slot.
        m_slots[i] = m_names.size();
    }
}

template<typename Char>
int StoredRow::Columns::placeOf(const Char *chars, int size) const
{
    const size_t mask = m_slots.size() - 1;
    for (size_t i = nameHash(chars, size) & mask;; i = (i + 1) & mask) {
        const int n = m_slots[i];
        if (!n)
            return -1;
        if (sameName(m_names.at(n - 1), chars, size))
            return m_places[size_t(n - 1)];
    }
}

int StoredRow::Columns::placeOf(const QString &name) const
{
    return placeOf(name.constData(), name.size());
}

int StoredRow::Columns::placeOf(QLatin1String name) const
{
    return placeOf(name.data(), name.size());
}

StoredRow::StoredRow(std::shared_ptr<const Columns> columns, QVector<QString> values)
    : m_columns(std::move(columns))
    , m_values(std::move(values))
{
}

QString StoredRow::value(const QString &name) const
{
    // A default-constructed row has no column table; its empty values keep m_columns from being
    // dereferenced here.
    if (!m_values.isEmpty()) {
        const int place = m_columns->placeOf(name);
        if (place >= 0)
            return m_values.at(place);
    }
    return m_set.value(name);
}

QString StoredRow::value(QLatin1String name) const
{
    if (!m_values.isEmpty()) {
        const int place = m_columns->placeOf(name);
        if (place >= 0)
            return m_values.at(place);
    }
    // The QString for the map look-up is built only when some name was set outside the columns.
    return m_set.isEmpty() ? QString() : m_set.value(QString(name));
}

QString &StoredRow::operator[](const QString &name)
{
    if (!m_values.isEmpty()) {
        const int place = m_columns->placeOf(name);
        if (place >= 0)
            return m_values[place];
    }
    // Creates the entry if it is missing, so even reading an unknown name through this operator
    // makes isEmpty() false; value() leaves the row as it is.
    return m_set[name];
}
