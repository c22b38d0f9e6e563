// The identity of records that came from outside.
#include "outsiderecords.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <vector>

namespace Platform {

namespace {

// Appends the field without the blanks around it, "\\" and "|" escaped, to the key: one text
// reserved once per record (the imports build a key for every record they read).
void appendField(QString &key, const QString &field)
{
    const QStringView f = QStringView(field).trimmed();
    const QChar *const begin = f.data();
    const QChar *const end = begin + f.size();
    const QChar *plain = begin;
    for (const QChar *c = begin; c != end; ++c) {
        if (*c != QLatin1Char('\\') && *c != QLatin1Char('|'))
            continue;
        key.append(plain, int(c - plain));
        key.append(QLatin1Char('\\'));
        plain = c; // the character itself follows its escape
    }
    key.append(plain, int(end - plain));
}

// The fields as one text; *coreLength: the length of the first `coreFields` fields in it.
QString joinedFields(const QStringList &fields, int coreFields, int *coreLength)
{
    int length = fields.size();
    for (const QString &f : fields)
        length += f.size();
    QString key;
    key.reserve(length + 8);
    for (int i = 0; i < fields.size(); ++i) {
        if (i == coreFields && coreLength)
            *coreLength = key.size();
        if (i > 0)
            key.append(QLatin1Char('|'));
        appendField(key, fields.at(i));
    }
    if (coreLength && coreFields >= fields.size())
        *coreLength = key.size();
    if (coreLength && coreFields == 0)
        *coreLength = 0;
    return key;
}

// The fields of a content after its core (as contentKey wrote them, escapes kept): none where
// the content is its core.
QVector<QStringView> optionalFields(const QString &content, int coreLength)
{
    QVector<QStringView> fields;
    if (content.size() <= coreLength)
        return fields;
    const QStringView rest = QStringView(content).mid(coreLength + 1);
    int from = 0;
    for (int i = 0; i < rest.size(); ++i) {
        if (rest.at(i) == QLatin1Char('\\')) {
            ++i;
        } else if (rest.at(i) == QLatin1Char('|')) {
            fields << rest.mid(from, i - from);
            from = i + 1;
        }
    }
    fields << rest.mid(from);
    return fields;
}

// Whether another content of the same core agrees with the optional fields a: field by field
// equal, or blank on one side (a field a sender leaves out tells nothing apart).
bool optionalFieldsAgree(const QVector<QStringView> &a, const QString &other, int coreLength)
{
    const QVector<QStringView> b = optionalFields(other, coreLength);
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (!(a.at(i) == b.at(i) || a.at(i).isEmpty() || b.at(i).isEmpty()))
            return false;
    }
    return true;
}

} // namespace

QString OutsideRecords::contentKey(const QStringList &fields)
{
    return joinedFields(fields, -1, nullptr);
}

QString OutsideRecords::optionalAmountField(qint64 rappen)
{
    return rappen > 0 ? QString::number(rappen) : QString();
}

OutsideRecords::Key OutsideRecords::contentOf(const QStringList &fields, int optionalFrom)
{
    Key k;
    if (optionalFrom < 0) {
        k.content = joinedFields(fields, -1, nullptr);
        return k;
    }
    int coreLength = 0;
    k.content = joinedFields(fields, optionalFrom, &coreLength);
    k.core = k.content.left(coreLength);
    return k;
}

QString OutsideRecords::numberWithin(const Key &key, const QString &number)
{
    if (number.isEmpty() || key.core.isEmpty())
        return number;
    // The core is escaped (contentKey): the first bare separator ends it.
    return key.core + QLatin1Char('|') + number;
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
    occurrences.reserve(contents.size());
    QVector<Key> keys;
    keys.reserve(contents.size());
    for (int i = 0; i < contents.size(); ++i) {
        Key k = contentOf(contents.at(i), optionalFrom);
        k.occurrence = ++occurrences[k.content];
        const QString n = counted(numbers.value(i));
        if (timesNumbered.value(n) == 1) {
            k.number = numberWithin(k, n);
            // Another number in the file: the bank numbers its records, not its downloads.
            k.numberTellsApart = timesNumbered.size() > 1;
        }
        keys.append(std::move(k));
    }
    // Each entry with what it holds: the same entry sent again holds the same records; one
    // under an id given before that holds other records is another entry.
    QHash<QString, QString> entryContents;
    for (int i = 0; i < keys.size(); ++i) {
        const QString entry = entries.value(i).trimmed();
        if (entry.isEmpty())
            continue;
        QString &held = entryContents[entry];
        held += keys.at(i).content;
        held += QChar(0x1e);
    }
    for (auto it = entryContents.begin(); it != entryContents.end(); ++it) {
        const QByteArray digest
            = QCryptographicHash::hash(it.value().toUtf8(), QCryptographicHash::Sha1).toHex();
        it.value() = it.key() + QChar(0x1f) + QString::fromLatin1(digest.left(16));
    }
    for (int i = 0; i < keys.size(); ++i) {
        const QString entry = entries.value(i).trimmed();
        if (!entry.isEmpty())
            keys[i].entry = entryContents.value(entry);
    }
    return keys;
}

OutsideRecords::OutsideRecords()
    : m_seed(QRandomGenerator::global()->generate())
{
}

int OutsideRecords::bucketPosition(const QString &key) const
{
    return m_bucketAt.find(qHash(key, m_seed), [this, &key](int p) {
        return m_buckets[size_t(p)].key == key;
    });
}

const OutsideRecords::Bucket *OutsideRecords::takenBucket(const QString &key) const
{
    const int at = bucketPosition(key);
    if (at < 0 || m_buckets[size_t(at)].bucket.isEmpty())
        return nullptr;
    return &m_buckets[size_t(at)].bucket;
}

const QString &OutsideRecords::bucketOf(const Key &key)
{
    return key.core.isEmpty() ? key.content : key.core;
}

QString OutsideRecords::pairId(const Taken &t)
{
    return contentKey({t.content, QString::number(t.occurrence), t.number, t.entry,
                       t.tellsApart ? QStringLiteral("1") : QString()});
}

bool OutsideRecords::sameEntry(const Key &key, const Taken &t) const
{
    return t.file != m_file && !key.entry.isEmpty() && key.entry == t.entry
           && key.content == t.content && key.occurrence == t.occurrence
           && !(key.numberTellsApart && t.tellsApart);
}

const OutsideRecords::Group *OutsideRecords::groupOf(const Bucket &bucket,
                                                     const QString &content)
{
    for (const Group &g : bucket) {
        if (g.content == content)
            return &g;
    }
    return nullptr;
}

bool OutsideRecords::claim(const Group &group, const Taken &t, bool *exhausted) const
{
    // Equal taken records (the same key added twice) are as many records: counted once a group.
    if (!m_counted.contains(group.content)) {
        for (const Taken &other : group.taken)
            ++m_equal[pairId(other)];
        m_counted.insert(group.content);
    }
    const QString id = pairId(t);
    const int equal = m_equal.value(id);
    int &times = m_paired[id];
    const bool claimed = times < equal;
    if (claimed)
        ++times;
    if (exhausted)
        *exhausted = times >= equal;
    return claimed;
}

bool OutsideRecords::claimFirst(const Group &group, bool keyTellsApart) const
{
    int &from = m_cursor[group.content][keyTellsApart ? 1 : 0];
    for (int i = from; i < group.taken.size(); ++i) {
        const Taken &t = group.taken.at(i);
        bool exhausted = true;
        if (t.file != m_file && !(keyTellsApart && t.tellsApart) && claim(group, t, &exhausted)) {
            if (exhausted)
                from = i + 1;
            return true;
        }
        // Added from this file, numbered apart or claimed up: so for every later record too.
        from = i + 1;
    }
    return false;
}

void OutsideRecords::beginFile(const QVector<Key> &keys)
{
    ++m_file;
    m_paired.clear();
    m_sameInFile.clear();
    m_alikeInFile.clear();
    m_cursor.clear();
    // Each key's bucket, looked up once (nullptr: nothing of it taken).
    QVector<const Bucket *> buckets;
    buckets.reserve(keys.size());
    for (const Key &key : keys) {
        buckets.append(takenBucket(bucketOf(key)));
    }
    // The records the file's numbers name, then those its entries give again.
    for (int i = 0; i < keys.size(); ++i) {
        const Key &key = keys.at(i);
        const Bucket *bucket = buckets.at(i);
        if (!bucket || key.number.isEmpty() || !m_numbers.contains(key.number))
            continue;
        bool found = false;
        for (auto g = bucket->constBegin(); g != bucket->constEnd() && !found; ++g) {
            for (const Taken &t : g->taken) {
                if (t.number == key.number && claim(*g, t)) {
                    found = true;
                    break;
                }
            }
        }
    }
    // Per group, the indexes of its records ordered by occurrence (in the order taken within
    // one): the records of a key's occurrence are found by a search, not by a walk over all the
    // records taken before them (thousands of equal payments read again).
    std::unordered_map<const Group *, std::vector<int>> byOccurrence;
    const auto orderOf = [&byOccurrence](const Group &group) -> const std::vector<int> & {
        auto it = byOccurrence.find(&group);
        if (it == byOccurrence.end()) {
            std::vector<int> order(std::size_t(group.taken.size()));
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(), [&group](int a, int b) {
                return group.taken.at(a).occurrence < group.taken.at(b).occurrence;
            });
            it = byOccurrence.emplace(&group, std::move(order)).first;
        }
        return it->second;
    };
    for (int i = 0; i < keys.size(); ++i) {
        const Key &key = keys.at(i);
        const Bucket *bucket = buckets.at(i);
        if (!bucket || (!key.number.isEmpty() && m_numbers.contains(key.number)))
            continue;
        const Group *own = groupOf(*bucket, key.content);
        if (!own)
            continue;
        const std::vector<int> &order = orderOf(*own);
        auto at = std::lower_bound(order.begin(), order.end(), key.occurrence, [own](int index, int occurrence) {
            return own->taken.at(index).occurrence < occurrence;
        });
        for (; at != order.end() && own->taken.at(*at).occurrence == key.occurrence; ++at) {
            const Taken &t = own->taken.at(*at);
            if (sameEntry(key, t) && claim(*own, t)) {
                ++m_sameInFile[pairId(takenOf(key))];
                break;
            }
        }
    }
    // Then a record equal in all content to one taken claims it before one that is equal but for
    // a field one of them leaves out.
    for (int i = 0; i < keys.size(); ++i) {
        const Key &key = keys.at(i);
        const Bucket *bucket = buckets.at(i);
        if (!bucket || (!key.number.isEmpty() && m_numbers.contains(key.number))
            || m_sameInFile.value(pairId(takenOf(key))) > 0)
            continue;
        const Group *own = groupOf(*bucket, key.content);
        if (!own)
            continue;
        if (claimFirst(*own, key.numberTellsApart))
            ++m_alikeInFile[pairId(takenOf(key))];
    }
}

OutsideRecords::Match OutsideRecords::match(const Key &key) const
{
    if (!key.number.isEmpty() && m_numbers.contains(key.number))
        return Same;
    const Bucket *const bucket = takenBucket(bucketOf(key));
    if (!bucket)
        return New;
    if (m_file > 0) {
        // Within a file: the same entry sent again as beginFile found it; otherwise the first
        // taken record not claimed that the record may be, in any occurrence: equal in content,
        // or but for an optional field one of them leaves blank, and not both numbered apart.
        if (!m_sameInFile.isEmpty() || !m_alikeInFile.isEmpty()) {
            const QString id = pairId(takenOf(key));
            auto same = m_sameInFile.find(id);
            if (same != m_sameInFile.end() && same.value() > 0) {
                --same.value();
                return Same;
            }
            auto alike = m_alikeInFile.find(id);
            if (alike != m_alikeInFile.end() && alike.value() > 0) {
                --alike.value();
                return Alike;
            }
        }
        const QVector<QStringView> a = optionalFields(key.content, key.core.size());
        for (int pass = 0; pass < 2; ++pass) {
            for (auto g = bucket->constBegin(); g != bucket->constEnd(); ++g) {
                if ((g->content == key.content) != (pass == 0))
                    continue;
                if (pass == 1) {
                    if (key.core.isEmpty())
                        continue;
                    if (!optionalFieldsAgree(a, g->content, key.core.size()))
                        continue;
                }
                if (claimFirst(*g, key.numberTellsApart))
                    return Alike;
            }
        }
        return New;
    }
    bool alike = false;
    // Equal in content and occurrence: Same where it came in the same entry, else Alike. Both
    // numbered by the sender, and differently, where the numbers are the records' own: two
    // records.
    if (const Group *own = groupOf(*bucket, key.content)) {
        for (const Taken &t : own->taken) {
            if (t.occurrence != key.occurrence)
                continue;
            if (key.numberTellsApart && t.tellsApart)
                continue;
            if (!key.entry.isEmpty() && key.entry == t.entry)
                return Same;
            alike = true;
        }
    }
    if (alike || key.core.isEmpty())
        return alike ? Alike : New;
    // A field one of them leaves blank tells nothing apart (only where the key has optional
    // fields): equal in the others, given alike where both give it.
    const QVector<QStringView> a = optionalFields(key.content, key.core.size());
    for (auto g = bucket->constBegin(); g != bucket->constEnd(); ++g) {
        if (g->content == key.content)
            continue;
        const int candidates = key.numberTellsApart ? g->notTellingApart : g->count;
        if (candidates <= 0)
            continue;
        if (optionalFieldsAgree(a, g->content, key.core.size()))
            return Alike;
    }
    return New;
}

OutsideRecords::Taken OutsideRecords::takenOf(const Key &key)
{
    return {key.content, key.occurrence, key.number, key.entry, key.numberTellsApart, 0};
}

void OutsideRecords::add(const Key &key)
{
    const QString &bucketKey = bucketOf(key);
    int at = bucketPosition(bucketKey);
    if (at < 0) {
        at = int(m_buckets.size());
        m_buckets.push_back({bucketKey, Bucket()});
        m_bucketAt.insert(qHash(bucketKey, m_seed), at);
    }
    Bucket &bucket = m_buckets[size_t(at)].bucket;
    Group *found = const_cast<Group *>(groupOf(bucket, key.content));
    if (!found) {
        bucket.append(Group());
        found = &bucket.last();
        found->content = key.content;
    }
    Group &g = *found;
    Taken t = takenOf(key);
    t.file = m_file;
    if (m_counted.contains(g.content))
        ++m_equal[pairId(t)];
    g.taken.append(std::move(t));
    ++g.count;
    if (!key.numberTellsApart)
        ++g.notTellingApart;
    ++m_size;
    if (!key.number.isEmpty())
        ++m_numbers[key.number];
}

void OutsideRecords::remove(const Key &key)
{
    const int at = bucketPosition(bucketOf(key));
    if (at >= 0) {
        Bucket *const bucket = &m_buckets[size_t(at)].bucket;
        auto group = std::find_if(bucket->begin(), bucket->end(), [&key](const Group &g) {
            return g.content == key.content;
        });
        if (group != bucket->end()) {
            const Taken gone = takenOf(key);
            // The latest add() of the key goes.
            auto it = std::find(group->taken.rbegin(), group->taken.rend(), gone);
            if (it != group->taken.rend()) {
                if (m_counted.contains(group->content))
                    --m_equal[pairId(gone)];
                m_cursor.remove(group->content);
                group->taken.erase(std::next(it).base());
                --group->count;
                if (!key.numberTellsApart)
                    --group->notTellingApart;
                --m_size;
                if (group->count <= 0)
                    bucket->erase(group); // an empty bucket stays, for its key
            }
        }
    }
    if (!key.number.isEmpty()) {
        auto n = m_numbers.find(key.number);
        if (n != m_numbers.end() && --n.value() <= 0)
            m_numbers.erase(n);
    }
}

void OutsideRecords::clear()
{
    m_file = 0;
    m_paired.clear();
    m_sameInFile.clear();
    m_alikeInFile.clear();
    m_equal.clear();
    m_counted.clear();
    m_cursor.clear();
    m_buckets.clear();
    m_bucketAt.clear();
    m_size = 0;
    m_numbers.clear();
}

} // namespace Platform
