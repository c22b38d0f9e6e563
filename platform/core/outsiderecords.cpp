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

OutsideRecords::Key OutsideRecords::contentOf(const QStringList &fields, int optionalFrom)
{
    Key k;
    k.content = contentKey(fields);
    if (optionalFrom >= 0) {
        k.core = contentKey(fields.mid(0, optionalFrom));
        for (const QString &f : fields.mid(optionalFrom))
            k.optional << f.trimmed();
    }
    return k;
}

QVector<OutsideRecords::Key> OutsideRecords::keysOfFile(
    const QVector<QStringList> &contents, const QStringList &numbers,
    const std::function<bool(const QString &)> &isPlaceholder, const QStringList &entries,
    int optionalFrom)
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
        Key k = contentOf(contents.at(i), optionalFrom);
        k.occurrence = ++occurrences[k.content];
        const QString n = counted(numbers.value(i));
        if (timesNumbered.value(n) == 1) {
            k.number = n;
            // Another number in the file: the bank numbers its records, not its downloads.
            k.numberTellsApart = timesNumbered.size() > 1;
        }
        k.entry = entries.value(i).trimmed();
        keys << k;
    }
    return keys;
}

bool OutsideRecords::sameHolder(const QString &storedId, const QString &givenId,
                                const QString &storedName, const QString &givenName)
{
    const QString a = storedId.trimmed(), b = givenId.trimmed();
    if (!a.isEmpty() && !b.isEmpty())
        return a == b;
    if (a.isEmpty() && b.isEmpty())
        return true;
    const QString m = storedName.simplified(), n = givenName.simplified();
    return m.isEmpty() || n.isEmpty() || m.compare(n, Qt::CaseInsensitive) == 0;
}

OutsideRecords::Match OutsideRecords::match(const Key &key) const
{
    if (!key.number.isEmpty() && m_numbers.contains(key.number))
        return Same;
    // Both numbered by the sender, and differently, where the numbers are the records' own: two
    // records.
    auto toldApart = [&key](const Taken &t) { return key.numberTellsApart && t.tellsApart; };
    const auto it = m_taken.constFind(key.contentAndOccurrence());
    if (it != m_taken.constEnd()) {
        bool alike = false;
        for (const Taken &t : it.value()) {
            if (toldApart(t))
                continue;
            if (!key.entry.isEmpty() && key.entry == t.entry)
                return Same;
            alike = true;
        }
        if (alike)
            return Alike;
    }
    // A field one of them leaves blank tells nothing apart.
    if (key.core.isEmpty())
        return New;
    auto agree = [](const QStringList &a, const QStringList &b) {
        if (a == b || a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i) {
            if (a.at(i) != b.at(i) && !a.at(i).isEmpty() && !b.at(i).isEmpty())
                return false;
        }
        return true;
    };
    for (const Taken &t : m_cores.value(key.core)) {
        if (!toldApart(t) && agree(key.optional, t.optional))
            return Alike;
    }
    return New;
}

OutsideRecords::Taken OutsideRecords::takenOf(const Key &key)
{
    return {key.number, key.entry, key.numberTellsApart, key.optional};
}

void OutsideRecords::add(const Key &key)
{
    m_taken[key.contentAndOccurrence()].append(takenOf(key));
    if (!key.core.isEmpty())
        m_cores[key.core].append(takenOf(key));
    if (!key.number.isEmpty())
        ++m_numbers[key.number];
}

void OutsideRecords::remove(const Key &key)
{
    auto it = m_taken.find(key.contentAndOccurrence());
    if (it != m_taken.end()) {
        const int at = it.value().lastIndexOf(takenOf(key));
        if (at >= 0)
            it.value().remove(at);
        if (it.value().isEmpty())
            m_taken.erase(it);
    }
    auto core = m_cores.find(key.core);
    if (!key.core.isEmpty() && core != m_cores.end()) {
        const int at = core.value().lastIndexOf(takenOf(key));
        if (at >= 0)
            core.value().remove(at);
        if (core.value().isEmpty())
            m_cores.erase(core);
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
    m_cores.clear();
    m_numbers.clear();
}

} // namespace Platform
