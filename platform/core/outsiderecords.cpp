// The identity of records that came from outside.
#include "outsiderecords.h"

namespace Platform {

namespace {

QString escapedField(QString field)
{
    return field.trimmed()
        .replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('|'), QLatin1String("\\|"));
}

} // namespace

QString OutsideRecords::Key::contentAndOccurrence() const
{
    return content + QLatin1Char('#') + QString::number(occurrence);
}

QString OutsideRecords::contentKey(const QStringList &fields)
{
    QStringList escaped;
    escaped.reserve(fields.size());
    for (const QString &f : fields)
        escaped << escapedField(f);
    return escaped.join(QLatin1Char('|'));
}

QVector<OutsideRecords::Key> OutsideRecords::keysOfFile(
    const QVector<QStringList> &contents, const QStringList &numbers,
    const std::function<bool(const QString &)> &isPlaceholder, const QStringList &entries)
{
    auto counted = [&isPlaceholder](const QString &number) {
        const QString n = number.trimmed();
        return n.isEmpty() || (isPlaceholder && isPlaceholder(n)) ? QString() : n;
    };
    QHash<QString, int> timesNumbered;
    for (const QString &n : numbers) {
        const QString c = counted(n);
        if (!c.isEmpty())
            ++timesNumbered[c];
    }
    QHash<QString, int> occurrences;
    QVector<Key> keys;
    keys.reserve(contents.size());
    for (int i = 0; i < contents.size(); ++i) {
        Key k;
        k.content = contentKey(contents.at(i));
        k.occurrence = ++occurrences[k.content];
        const QString n = counted(numbers.value(i));
        if (timesNumbered.value(n) == 1)
            k.number = n;
        k.entry = entries.value(i).trimmed();
        keys << k;
    }
    return keys;
}

OutsideRecords::Match OutsideRecords::match(const Key &key) const
{
    if (!key.number.isEmpty() && m_numbers.contains(key.number))
        return Same;
    const auto it = m_taken.constFind(key.contentAndOccurrence());
    if (it == m_taken.constEnd())
        return New;
    bool alike = false;
    for (const Taken &t : it.value()) {
        // Both numbered by the sender, and differently: two records.
        if (!key.number.isEmpty() && !t.number.isEmpty())
            continue;
        if (!key.entry.isEmpty() && key.entry == t.entry)
            return Same;
        alike = true;
    }
    return alike ? Alike : New;
}

void OutsideRecords::add(const Key &key)
{
    m_taken[key.contentAndOccurrence()].append({key.number, key.entry});
    if (!key.number.isEmpty())
        ++m_numbers[key.number];
}

void OutsideRecords::remove(const Key &key)
{
    auto it = m_taken.find(key.contentAndOccurrence());
    if (it != m_taken.end()) {
        const int at = it.value().lastIndexOf({key.number, key.entry});
        if (at >= 0)
            it.value().remove(at);
        if (it.value().isEmpty())
            m_taken.erase(it);
    }
    if (!key.number.isEmpty()) {
        auto n = m_numbers.find(key.number);
        if (n != m_numbers.end() && --n.value() <= 0)
            m_numbers.erase(n);
    }
}

void OutsideRecords::clear()
{
    m_taken.clear();
    m_numbers.clear();
}

} // namespace Platform
