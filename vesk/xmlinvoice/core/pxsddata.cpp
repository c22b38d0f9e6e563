// The value store of the XML writer.
#include "pxsddata.h"

#include "savefile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>

namespace {
const QString kIndex = QStringLiteral("[XXX]");
}

PXSDProgress::~PXSDProgress() = default;

namespace {

// FNV-1a over the characters from the last to the first: walking a path backwards gives the hash
// of each of its tails at the dot before it, so all tails cost one pass. Never 0 (the empty slot).
constexpr quint64 kTailSeed = 14695981039346656037ULL;
constexpr quint64 kTailPrime = 1099511628211ULL;

inline quint64 tailStep(quint64 h, QChar c)
{
    return (h ^ c.unicode()) * kTailPrime;
}

inline quint64 finalTail(quint64 h)
{
    return h ? h : 1;
}

quint64 tailHash(const QString &key)
{
    quint64 h = kTailSeed;
    for (int i = key.size() - 1; i >= 0; --i)
        h = tailStep(h, key.at(i));
    return finalTail(h);
}

} // namespace

void PXSDData::KeyHashes::insert(quint64 h)
{
    if ((m_count + 1) * 2 > m_slots.size()) {
        // Grown to keep at most half of the slots in use.
        const std::vector<quint64> old = std::move(m_slots);
        m_slots.assign(old.empty() ? 1024 : old.size() * 2, 0);
        m_count = 0;
        for (const quint64 v : old)
            if (v)
                insert(v);
    }
    const size_t mask = m_slots.size() - 1;
    for (size_t i = size_t(h) & mask;; i = (i + 1) & mask) {
        if (m_slots[i] == h)
            return;
        if (!m_slots[i]) {
            m_slots[i] = h;
            ++m_count;
            return;
        }
    }
}

bool PXSDData::KeyHashes::contains(quint64 h) const
{
    if (m_slots.empty())
        return false;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = size_t(h) & mask;; i = (i + 1) & mask) {
        if (m_slots[i] == h)
            return true;
        if (!m_slots[i])
            return false;
    }
}

PXSDData::PXSDData() = default;
PXSDData::~PXSDData() = default;

QString PXSDData::replaceIndex(QString key, int index)
{
    return key.replace(kIndex, QString::number(index));
}

void PXSDData::Set(const QString &key, const QString &value, int check)
{
    Hints hints{m_values.constEnd(), m_checkStates.constEnd(), false};
    store(hints, key, value, check);
}

void PXSDData::store(Hints &hints, const QString &key, const QString &value, int check)
{
    QString normalised = value;
    if (normalised.contains(QLatin1Char('&'))) {
        normalised.replace(QLatin1String("&lt;"), QLatin1String("<"));
        normalised.replace(QLatin1String("&gt;"), QLatin1String(">"));
    }
    // The keys of a group mostly follow each other in key order: the place after the last one
    // is tried first (the map checks the hint and searches as usual when it does not fit).
    auto at = hints.valid ? m_values.insert(hints.value, key, normalised) : m_values.insert(key, normalised);
    hints.value = std::next(QMap<QString, QString>::const_iterator(at));
    m_keyHashes.insert(tailHash(key));
    if (check == 1) {
        auto c = hints.valid ? m_checkStates.insert(hints.check, key, 1) : m_checkStates.insert(key, 1);
        hints.check = std::next(QMap<QString, int>::const_iterator(c));
    }
    hints.valid = true;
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
    Hints hints{m_values.constEnd(), m_checkStates.constEnd(), false};
    for (int i = 0; i < n; ++i) {
        QString key = keys.at(i);
        if (!before.isEmpty())
            key.replace(before, after);
        store(hints, key, values.at(i), check);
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
    QStringList numbered;
    numbered.reserve(keys.size());
    for (const QString &k : keys)
        numbered << replaceIndex(k, n);
    Set(numbered, values, check);
    m_counters.insert(counter, n + 1);
}

QString PXSDData::Get(const QString &key)
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return QString();
    // A key that waits to be read counts as read now; other keys have nothing to mark.
    const auto c = m_checkStates.find(key);
    if (c != m_checkStates.end())
        c.value() = 0;
    return it.value();
}

QString PXSDData::GetValue(const QString &path)
{
    m_lastKey = path;
    int end = path.size();
    if (end > 0 && path.at(end - 1) == QLatin1Char('.'))
        --end;
    // The tails are the path itself and what follows each of its dots, tried from the longest.
    // One backward pass finds the tails whose hash a stored key has; only those are looked up.
    int starts[64];
    int found = 0;
    bool overflow = false;
    const QChar *d = path.constData();
    quint64 h = kTailSeed;
    for (int i = end - 1;; --i) {
        if (i < 0 || d[i] == QLatin1Char('.')) {
            if (m_keyHashes.contains(finalTail(h))) {
                if (found < 64)
                    starts[found++] = i + 1;
                else
                    overflow = true;
            }
            if (i < 0)
                break;
        }
        h = tailStep(h, d[i]);
    }
    if (overflow) {
        // More than 64 candidate tails: every tail in turn, as the store always did.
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
    for (int k = found - 1; k >= 0; --k) {
        const QString v = Get(path.mid(starts[k], end - starts[k]));
        if (!v.isEmpty())
            return v;
    }
    return QString();
}

void PXSDData::writeMemoryContent(PXSDProgress *progress, const bool *cancel) const
{
    // The text is built in one go; the progress bar and the pending events (the Stop button) get
    // their turn every 100 ms, not per entry, so a dump of some hundred entries costs no more
    // than its text.
    constexpr qint64 kEventIntervalMs = 100;
    if (cancel && *cancel)
        return;
    QString text;
    int size = 0;
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it)
        size += it.key().size() + it.value().size() + 4;
    text.reserve(size);
    if (progress)
        progress->setTotalSteps(m_values.size());
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    int i = 0;
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it, ++i) {
        text += it.key();
        text += QLatin1String("=\"");
        text += it.value();
        text += QLatin1String("\"\n");
        // The clock is read every 16 entries (a few microseconds apart), not per entry.
        if ((i & 15) == 15 && sinceEvents.elapsed() >= kEventIntervalMs) {
            if (progress)
                progress->setProgress(i);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 150);
            if (cancel && *cancel)
                return;
            sinceEvents.restart();
        }
    }
    // A diagnostic copy of the store, replaced as a whole but not synced: the run that dumps it
    // syncs the file system once at its end.
    if (!writeWholeFileUnsynced(QStringLiteral("memoryContent.txt"), text.toLocal8Bit(), ReplaceMode::UnlinkFirst))
        qDebug() << "memoryContent.txt kann nicht geschrieben werden";
    if (progress)
        progress->setProgress(m_values.size());
}

QString PXSDData::unwrittenEntries()
{
    QStringList pending;
    for (auto it = m_checkStates.constBegin(); it != m_checkStates.constEnd(); ++it)
        if (it.value() == 1)
            pending << it.key();
    QString out;
    for (const QString &key : pending) {
        if (m_checkStates.value(key) != 1) // read meanwhile through a longer key's search
            continue;
        out += QLatin1String("key: ") + key + QLatin1String(": ") + GetValue(key)
               + QLatin1Char('\n');
    }
    return out;
}
