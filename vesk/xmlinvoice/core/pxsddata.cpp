// The value store of the XML writer.
#include "pxsddata.h"

#include "savefile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <cstring>

namespace {
const QString kIndex = QStringLiteral("[XXX]");
}

PXSDProgress::~PXSDProgress() = default;

namespace {

// FNV-1a over the characters from the last to the first: walking a path backwards gives the hash
// of each of its tails at the dot before it, so all tails cost one pass.
constexpr quint64 kTailSeed = 14695981039346656037ULL;
constexpr quint64 kTailPrime = 1099511628211ULL;

inline quint64 tailStep(quint64 h, QChar c)
{
    return (h ^ c.unicode()) * kTailPrime;
}

quint64 keyHash(const QChar *chars, int size)
{
    quint64 h = kTailSeed;
    for (int i = size - 1; i >= 0; --i)
        h = tailStep(h, chars[i]);
    return h;
}

} // namespace

PXSDData::PXSDData() = default;
PXSDData::~PXSDData() = default;

QString PXSDData::replaceIndex(QString key, int index)
{
    return key.replace(kIndex, QString::number(index));
}

namespace {

// replaceIndex for many keys with one index: each key is put together from its pieces once.
int indexPlaceholder(const QString &key, int from)
{
    // A search for the bracket, then the four characters after it (cheaper than a search for the
    // whole placeholder, and a template holds few brackets).
    const int n = kIndex.size();
    for (int at = key.indexOf(QLatin1Char('['), from); at >= 0; at = key.indexOf(QLatin1Char('['), at + 1)) {
        if (at + n <= key.size() && std::memcmp(key.constData() + at, kIndex.constData(), size_t(n) * sizeof(QChar)) == 0)
            return at;
    }
    return -1;
}

QString numberedKey(const QString &key, const QString &number)
{
    int at = indexPlaceholder(key, 0);
    if (at < 0)
        return key;
    QString out;
    out.reserve(key.size() + 8);
    int from = 0;
    while (at >= 0) {
        out.append(key.constData() + from, at - from);
        out += number;
        from = at + kIndex.size();
        at = indexPlaceholder(key, from);
    }
    out.append(key.constData() + from, key.size() - from);
    return out;
}

} // namespace

namespace {

// The first slot of a hash: its high bits folded onto the low ones that the mask keeps.
inline size_t firstSlot(quint64 hash, size_t mask)
{
    return size_t(hash ^ (hash >> 31) ^ (hash >> 47)) & mask;
}

} // namespace

int PXSDData::find(quint64 hash, const QChar *chars, int size) const
{
    if (m_slots.empty())
        return -1;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = firstSlot(hash, mask);; i = (i + 1) & mask) {
        const Slot &slot = m_slots[i];
        if (!slot.entry)
            return -1;
        if (slot.hash != hash)
            continue;
        const Entry &e = m_entries[size_t(slot.entry - 1)];
        if (e.key.size() == size && std::memcmp(e.key.constData(), chars, size_t(size) * sizeof(QChar)) == 0)
            return slot.entry - 1;
    }
}

void PXSDData::addSlot(quint64 hash, int entry)
{
    if ((m_entries.size() + 1) * 2 > m_slots.size()) {
        // Grown to keep at most half of the slots in use.
        m_slots.assign(m_slots.empty() ? 1024 : m_slots.size() * 2, Slot{0, 0});
        const size_t mask = m_slots.size() - 1;
        for (size_t e = 0; e < m_entries.size(); ++e) {
            if (int(e) == entry)
                continue;
            size_t i = firstSlot(m_entries[e].hash, mask);
            while (m_slots[i].entry)
                i = (i + 1) & mask;
            m_slots[i] = Slot{m_entries[e].hash, int(e) + 1};
        }
    }
    const size_t mask = m_slots.size() - 1;
    size_t i = firstSlot(hash, mask);
    while (m_slots[i].entry)
        i = (i + 1) & mask;
    m_slots[i] = Slot{hash, entry + 1};
}

void PXSDData::Set(const QString &key, const QString &value, int check)
{
    store(key, value, check);
}

void PXSDData::store(const QString &key, const QString &value, int check)
{
    store(key, keyHash(key.constData(), key.size()), value, check);
}

void PXSDData::store(const QString &key, quint64 h, const QString &value, int check)
{
    QString normalised = value;
    if (normalised.contains(QLatin1Char('&'))) {
        normalised.replace(QLatin1String("&lt;"), QLatin1String("<"));
        normalised.replace(QLatin1String("&gt;"), QLatin1String(">"));
    }
    const int at = find(h, key.constData(), key.size());
    if (at >= 0) {
        Entry &e = m_entries[size_t(at)];
        e.value = normalised;
        if (check == 1)
            e.check = Waiting;
        return;
    }
    if (m_entries.empty())
        m_entries.reserve(512);
    m_entries.push_back(Entry{key, normalised, h, check == 1 ? Waiting : NoCheck});
    addSlot(h, int(m_entries.size()) - 1);
}

void PXSDData::Set(const QString &key, int number)
{
    Set(key, QString::number(number), 0);
}

void PXSDData::Set(const QStringList &keys, const QStringList &values, int check)
{
    Set(QString(), keys, QString(), values, check);
}

void PXSDData::Set(const QString &before, const QStringList &keys, const QString &after,
                   const QStringList &values, int check)
{
    if (values.size() > keys.size())
        qDebug() << "zuviele Werte in der Liste (PXSDData::Set, bzw. PInvoiceReq oder PInvoiceRem "
                    "haben falsche Parameter)";
    const int n = qMin(values.size(), keys.size());
    for (int i = 0; i < n; ++i) {
        if (before.isEmpty()) {
            store(keys.at(i), values.at(i), check);
        } else {
            QString key = keys.at(i);
            key.replace(before, after);
            store(key, values.at(i), check);
        }
    }
}

void PXSDData::SetNext(const QStringList &keys, const QStringList &values)
{
    QString probeKey;
    for (const QString &k : keys) {
        if (k.contains(kIndex)) {
            probeKey = k;
            break;
        }
    }
    if (probeKey.isEmpty()) {
        Set(keys, values, 0);
        return;
    }
    int n = 0;
    while (!Get(replaceIndex(probeKey, n)).isEmpty())
        ++n;
    QStringList numbered;
    numbered.reserve(keys.size());
    for (const QString &k : keys)
        numbered << replaceIndex(k, n);
    Set(numbered, values, 0);
}

void PXSDData::SetCounted(const QString &counter, const QStringList &keys,
                          const QStringList &values, int check)
{
    const int n = m_counters.value(counter, 0);
    const QString number = QString::number(n);
    if (values.size() > keys.size())
        qDebug() << "zuviele Werte in der Liste (PXSDData::Set, bzw. PInvoiceReq oder PInvoiceRem "
                    "haben falsche Parameter)";
    // Only the keys that get a value are numbered. The numbered keys of a group of templates and
    // an index are the same for every model (a batch's invoices number their records 0, 1, 2 ...
    // with the same templates): they are made once and their texts shared, found again by the
    // templates (equal texts, mostly the very same) and the index.
    struct Numbered
    {
        QStringList templates;
        QStringList keys;
        std::vector<quint64> hashes;
    };
    constexpr int kKeptIndexes = 1000;
    constexpr size_t kKeptGroups = 16;
    thread_local std::vector<std::vector<Numbered>> kept;
    const Numbered *numbered = nullptr;
    if (n >= 0 && n < kKeptIndexes) {
        if (kept.size() <= size_t(n))
            kept.resize(size_t(n) + 1);
        std::vector<Numbered> &atIndex = kept[size_t(n)];
        for (const Numbered &k : atIndex) {
            if (k.templates == keys) {
                numbered = &k;
                break;
            }
        }
        if (!numbered) {
            Numbered made;
            made.templates = keys;
            made.keys.reserve(keys.size());
            made.hashes.reserve(size_t(keys.size()));
            for (const QString &k : keys) {
                made.keys << numberedKey(k, number);
                made.hashes.push_back(keyHash(made.keys.last().constData(), made.keys.last().size()));
            }
            if (atIndex.size() >= kKeptGroups)
                atIndex.erase(atIndex.begin());
            atIndex.push_back(std::move(made));
            numbered = &atIndex.back();
        }
    }
    const int count = qMin(values.size(), keys.size());
    for (int i = 0; i < count; ++i) {
        if (numbered)
            store(numbered->keys.at(i), numbered->hashes[size_t(i)], values.at(i), check);
        else
            store(numberedKey(keys.at(i), number), values.at(i), check);
    }
    m_counters.insert(counter, n + 1);
}

QString PXSDData::Get(const QString &key)
{
    const int at = find(keyHash(key.constData(), key.size()), key.constData(), key.size());
    if (at < 0)
        return QString();
    Entry &e = m_entries[size_t(at)];
    e.check = Read;
    return e.value;
}

QString PXSDData::GetValue(const QString &path)
{
    m_lastKey = path;
    int end = path.size();
    if (end > 0 && path.at(end - 1) == QLatin1Char('.'))
        --end;
    // The tails are the path itself and what follows each of its dots, tried from the longest.
    // One backward pass gives the hash of every tail; each is then looked up without a text of
    // its own.
    int starts[64];
    quint64 hashes[64];
    int count = 0;
    bool overflow = false;
    const QChar *d = path.constData();
    quint64 h = kTailSeed;
    for (int i = end - 1;; --i) {
        if (i < 0 || d[i] == QLatin1Char('.')) {
            if (count < 64) {
                starts[count] = i + 1;
                hashes[count] = h;
                ++count;
            } else {
                overflow = true;
            }
            if (i < 0)
                break;
        }
        h = tailStep(h, d[i]);
    }
    if (overflow) {
        // More than 64 tails: every tail in turn, as the store always did.
        for (int from = 0;;) {
            const QString v = Get(path.mid(from, end - from));
            if (!v.isEmpty())
                return v;
            const int dot = path.indexOf(QLatin1Char('.'), from);
            if (dot < 0 || dot >= end)
                return QString();
            from = dot + 1;
        }
    }
    for (int k = count - 1; k >= 0; --k) {
        const int at = find(hashes[k], d + starts[k], end - starts[k]);
        if (at < 0)
            continue;
        Entry &e = m_entries[size_t(at)];
        e.check = Read; // every tail found counts as read, also one with an empty value
        if (!e.value.isEmpty())
            return e.value;
    }
    return QString();
}

std::vector<int> PXSDData::sortedEntries() const
{
    // The key order of the store sorted last: a store whose keys were set in the same order (the
    // next invoice of a batch, as a rule) has the same order, which is taken once all its keys
    // are found equal.
    struct LastOrder
    {
        std::vector<QString> keys;
        std::vector<int> order;
    };
    thread_local LastOrder last;
    const size_t n = m_entries.size();
    bool same = last.keys.size() == n;
    for (size_t i = 0; same && i < n; ++i)
        same = last.keys[i] == m_entries[i].key;
    if (same)
        return last.order;
    std::vector<int> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = int(i);
    std::sort(order.begin(), order.end(),
              [this](int a, int b) { return m_entries[size_t(a)].key < m_entries[size_t(b)].key; });
    last.keys.resize(n);
    for (size_t i = 0; i < n; ++i)
        last.keys[i] = m_entries[i].key;
    last.order = order;
    return order;
}

QMap<QString, QString> PXSDData::values() const
{
    QMap<QString, QString> map;
    for (const Entry &e : m_entries)
        map.insert(e.key, e.value);
    return map;
}

void PXSDData::writeMemoryContent(PXSDProgress *progress, const bool *cancel) const
{
    QByteArray content;
    if (memoryContent(&content, progress, cancel))
        writeMemoryContentFile(content);
}

bool PXSDData::memoryContent(QByteArray *content, PXSDProgress *progress, const bool *cancel) const
{
    // The text is built in one go; the progress bar and the pending events (the Stop button) get
    // their turn every 100 ms, not per entry, so a dump of some hundred entries costs no more
    // than its text.
    constexpr qint64 kEventIntervalMs = 100;
    if (cancel && *cancel)
        return false;
    const std::vector<int> order = sortedEntries();
    QString text;
    int size = 0;
    for (const Entry &e : m_entries)
        size += e.key.size() + e.value.size() + 4;
    text.reserve(size);
    const int total = int(m_entries.size());
    if (progress)
        progress->setTotalSteps(total);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    for (int i = 0; i < total; ++i) {
        const Entry &e = m_entries[size_t(order[size_t(i)])];
        text += e.key;
        text += QLatin1String("=\"");
        text += e.value;
        text += QLatin1String("\"\n");
        // The clock is read every 16 entries (a few microseconds apart), not per entry.
        if ((i & 15) == 15 && sinceEvents.elapsed() >= kEventIntervalMs) {
            if (progress)
                progress->setProgress(i);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 150);
            if (cancel && *cancel)
                return false;
            sinceEvents.restart();
        }
    }
    *content = text.toLocal8Bit();
    if (progress)
        progress->setProgress(total);
    return true;
}

void PXSDData::writeMemoryContentFile(const QByteArray &content)
{
    // A diagnostic copy of the store, replaced as a whole but not synced: the run that dumps it
    // syncs the file system once at its end.
    if (!writeWholeFileUnsynced(QStringLiteral("memoryContent.txt"), content, ReplaceMode::UnlinkFirst))
        qDebug() << "memoryContent.txt kann nicht geschrieben werden";
}

QString PXSDData::unwrittenEntries()
{
    std::vector<int> pending;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].check == Waiting)
            pending.push_back(int(i));
    if (pending.empty())
        return QString();
    std::sort(pending.begin(), pending.end(),
              [this](int a, int b) { return m_entries[size_t(a)].key < m_entries[size_t(b)].key; });
    QString out;
    for (const int i : pending) {
        const Entry &e = m_entries[size_t(i)];
        if (e.check != Waiting) // read meanwhile through a longer key's search
            continue;
        const QString key = e.key;
        out += QLatin1String("key: ") + key + QLatin1String(": ") + GetValue(key) + QLatin1Char('\n');
    }
    return out;
}
