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

uint PXSDData::lastNameHash(const QString &key)
{
    // The part after the last dot (or the whole key); two names of equal hash only cost a search.
    const int from = key.lastIndexOf(QLatin1Char('.')) + 1;
    return qHash(QStringRef(&key, from, key.size() - from));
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
    m_lastNames.insert(lastNameHash(key));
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
    m_checkStates.insert(key, 0);
    return it.value();
}

QString PXSDData::GetValue(const QString &path)
{
    m_lastKey = path;
    QString tail = path;
    if (tail.endsWith(QLatin1Char('.')))
        tail.chop(1);
    // Every tail ends with the path's last name: when no key ends with it, none is stored.
    if (!m_lastNames.contains(lastNameHash(tail)))
        return QString();
    for (;;) {
        const QString v = Get(tail);
        if (!v.isEmpty())
            return v;
        const int dot = tail.indexOf(QLatin1Char('.'));
        if (dot < 0)
            return QString();
        tail = tail.mid(dot + 1);
    }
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
