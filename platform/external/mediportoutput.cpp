/*
 * Cuts the client's output into records while it arrives in pieces. feed() gathers text in
 * m_pending and returns the records a separator has closed; takeRest() hands over the unclosed
 * tail, so it belongs after the last feed().
 */
#include "mediportoutput.h"

#include "externalprogram.h"

#include <QTextCodec>

namespace Platform {

const QString &MediPortOutput::separator()
{
    static const QString s = QStringLiteral("SEMICOLON");
    return s;
}

QString MediPortOutput::decode(const QByteArray &bytes) const
{
    return mediPortCodec()->toUnicode(bytes);
}

QStringList MediPortOutput::feed(const QString &text)
{
    m_pending += text;
    QStringList records;
    // Searching the joined text also finds a separator split between two calls. Of A, B and C
    // parted by separators, A and B are returned and C waits.
    const int last = m_pending.lastIndexOf(separator());
    if (last < 0)
        return records;
    const QString complete = m_pending.left(last);
    m_pending = m_pending.mid(last + separator().size());
    for (const QString &part : complete.split(separator(), Qt::SkipEmptyParts))
        records << part;
    return records;
}

QString MediPortOutput::takeRest()
{
    QString rest;
    rest.swap(m_pending);
    return rest;
}

namespace MediPortText {

QString valueAfter(const QString &record, const QString &token, int from)
{
    const int t = record.indexOf(token, from);
    if (t < 0)
        return QString();
    const int start = t + token.size();
    const int end = record.indexOf(QLatin1String("END"), start);
    return end < 0 ? record.mid(start) : record.mid(start, end - start);
}

int intAfter(const QString &record, const QString &token, int from)
{
    // A missing token, text that is no number and a real 0 all give 0.
    bool ok = false;
    const int n = valueAfter(record, token, from).trimmed().toInt(&ok);
    return ok ? n : 0;
}

} // namespace MediPortText

} // namespace Platform
