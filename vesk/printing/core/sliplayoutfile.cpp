/*
 * Turns the slip-layout values into file text and back, and makes up the references, account texts
 * and coding line of a sample slip. The built-in lists carry the two leading index items
 * themselves, so valuesFromText can read them through its comma path like a file's contents.
 * referencePrefix feeds sampleReference, whose 27 digits suit groupedReference and
 * sampleCodingLine. Nothing is kept between calls.
 */
#include "sliplayoutfile.h"
#include "atomicwriter.h"

#include "numbers.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace SlipLayoutFile {

namespace {

const char kStandard[] =
    "0,55,4.0,201.0,8.0,4.0,215.0,9.0,31.0,236.0,9.0,0.0,0.0,0.0,38.0,245.0,11.9,54.0,245.0,11.9,"
    "4.5,253.5,7.0,4.0,260.0,11.0,64.0,201.0,8.0,64.0,215.0,9.0,92.0,236.0,9.0,0.0,0.0,0.0,99.0,"
    "245.0,11.9,114.5,245.0,11.9,0.0,0.0,0.0,123.5,228.0,11.0,129.0,247.0,11.0,199.5,278.5,11.9,"
    "2.54,5.1";

} // namespace

QString standardList()
{
    return QString::fromLatin1(kStandard);
}

QString initialList()
{
    QString s = standardList();
    // The leading comma and the 5.1 tie the match to values 54 and 55 at the end; if that tail of
    // the standard text changes, nothing is replaced and both lists are equal.
    s.replace(QStringLiteral(",2.54,5.1"), QStringLiteral(",2.55,5.1"));
    return s;
}

QString fileText(const QStringList &values)
{
    QString text = QStringLiteral("0\t55\t");
    // value(i) gives an empty string past the end, so a short list still yields all 56 items;
    // values beyond the 56th are dropped.
    for (int i = 0; i < 56; ++i)
        text += values.value(i) + QLatin1Char('\t');
    return text;
}

QStringList valuesFromText(const QString &text, const QStringList &fallback)
{
    QStringList out = fallback;
    while (out.size() < 56)
        out << QString();
    if (text.isEmpty())
        return out;
    QStringList items = text.split(QLatin1Char('\t'));
    if (items.size() <= 1)
        items = text.split(QLatin1Char(','));
    int first = items.value(0).trimmed().toInt();
    int last = items.value(1).trimmed().toInt();
    if (last < first)
        std::swap(first, last);
    for (int line = qMax(0, first), item = 2; line <= last && line < 56; ++line, ++item) {
        // An empty item that is present still overwrites the fallback; only missing items leave
        // it.
        if (item < items.size())
            out[line] = items.at(item);
    }
    return out;
}

bool write(const QString &path, const QStringList &values, QString *error)
{
    return Platform::writeFileAtomically(path, fileText(values).toLatin1(), error);
}

QString referencePrefix(const QString &customerId)
{
    QString id = customerId;
    id.remove(QRegularExpression(QStringLiteral("\\s")));
    if (id.isEmpty())
        return QStringLiteral("00000000");
    // "12 34" becomes "001234" and then "00123400"; "123456789" is cut to "12345678".
    return id.rightJustified(6, QLatin1Char('0')).left(8).leftJustified(8, QLatin1Char('0'));
}

QString sampleReference(const QString &customerId, const QDateTime &now)
{
    const QString seconds =
        QString::number(now.toSecsSinceEpoch()).left(10).rightJustified(10, QLatin1Char('0'));
    QString ref = referencePrefix(customerId) + seconds + QStringLiteral("0000236") + QLatin1Char('0');
    // The parts already give 8 + 10 + 7 + 1 = 26 digits; this holds the length if one of them is
    // changed.
    ref = ref.leftJustified(26, QLatin1Char('0'), true);
    return ref + QString::number(esrCheckDigit(ref));
}

QString groupedReference(const QString &r)
{
    return r.mid(0, 2) + QLatin1Char(' ') + r.mid(2, 5) + QLatin1Char(' ') + r.mid(7, 5)
           + QLatin1Char(' ') + r.mid(12, 5) + QLatin1Char(' ') + r.mid(17, 5) + QLatin1Char(' ')
           + r.mid(22, 5);
}

QString sampleAccount(const QString &account)
{
    if (account.size() < 5 && account.count(QLatin1Char('-')) != 2)
        return QStringLiteral("01-73816-4");
    return account;
}

QString sampleParticipant(const QString &participant)
{
    return participant.size() == 9 ? participant : QStringLiteral("010738164");
}

QString sampleCodingLine(const QString &reference, const QString &participant)
{
    const QString amount = QStringLiteral("287585").rightJustified(10, QLatin1Char('0'));
    // The check digit covers these 12 digits only, not the reference, which ends in its own.
    const QString head = QStringLiteral("01") + amount;
    return head + QString::number(esrCheckDigit(head)) + QLatin1Char('>') + reference
           + QStringLiteral("+ ") + participant + QLatin1Char('>');
}

} // namespace SlipLayoutFile
