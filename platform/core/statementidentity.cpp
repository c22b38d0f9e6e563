// The identity of settlements and statement lines.
#include "statementidentity.h"
#include "textfold.h"

#include "outsiderecords.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace Platform {

namespace {

// A date field of a key: yyyy-MM-dd where it is a date, else as written.
QString dateField(const QString &text)
{
    const QDate d = StatementIdentity::dateOf(text);
    return d.isValid() ? d.toString(Qt::ISODate) : text.simplified();
}

// An amount field of a key: Rappen where it is an amount, else as written.
QString amountField(const QString &text)
{
    qint64 rappen = 0;
    return StatementIdentity::rappenOf(text, &rappen) ? QString::number(rappen)
                                                      : QLatin1Char('?') + text.simplified();
}

// An invoice number field of a key: the number without leading zeros where it is one, else as
// written.
QString invoiceField(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    const QString t = text.simplified();
    if (!digits.match(t).hasMatch())
        return t;
    int first = 0;
    while (first < t.size() - 1 && t.at(first) == QLatin1Char('0'))
        ++first;
    return t.mid(first);
}

} // namespace

QDate StatementIdentity::dateOf(const QString &text)
{
    const QString t = text.trimmed();
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    static const QRegularExpression ymd(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    QRegularExpressionMatch m = dotted.match(t);
    if (m.hasMatch())
        return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    for (const QRegularExpression *re : {&iso, &ymd}) {
        m = re->match(t);
        if (m.hasMatch())
            return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    }
    return QDate();
}

QList<QDate> StatementIdentity::datesInText(const QString &text)
{
    static const QRegularExpression any(QStringLiteral(
        "(?<![\\d.])(?:(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})|(\\d{4})-(\\d{2})-(\\d{2}))(?![\\d])"));
    QList<QDate> dates;
    for (auto it = any.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QDate d = m.capturedLength(1) > 0
                            ? QDate(m.captured(3).toInt(), m.captured(2).toInt(),
                                    m.captured(1).toInt())
                            : QDate(m.captured(4).toInt(), m.captured(5).toInt(),
                                    m.captured(6).toInt());
        if (d.isValid() && !dates.contains(d))
            dates << d;
    }
    return dates;
}

bool StatementIdentity::rappenOf(const QString &text, qint64 *rappen)
{
    static const QRegularExpression amount(QStringLiteral(
        "^([-+]?)(\\d{1,3}(?:['\\x{2019} \\x{a0}\\x{202f}]\\d{3})+|\\d+)"
        "(?:[.,](\\d{1,2}|-|\\x{2013}))?$"));
    const QRegularExpressionMatch m = amount.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    QString francs = m.captured(2);
    francs.remove(QRegularExpression(QStringLiteral("\\D")));
    if (francs.size() > 15)
        return false;
    QString cents = m.captured(3);
    if (cents.isEmpty() || !cents.at(0).isDigit())
        cents = QStringLiteral("00");
    else if (cents.size() == 1)
        cents += QLatin1Char('0');
    const qint64 value = francs.toLongLong() * 100 + cents.toLongLong();
    *rappen = m.captured(1) == QLatin1String("-") ? -value : value;
    return true;
}

QString StatementIdentity::nameKey(const QString &name)
{
    return TextFold::folded(name);
}

QString StatementIdentity::settlementKey(const QStringList &head,
                                         const QList<QStringList> &entries)
{
    QStringList fields{nameKey(head.value(0)), dateField(head.value(1)),
                       amountField(head.value(2))};
    for (int i = 3; i < head.size(); ++i)
        fields << nameKey(head.at(i));
    // The entries as a set: a copy that lists them in another order is the same settlement. An
    // invoice number compares as a number ("007" is invoice 7).
    QStringList entryKeys;
    for (const QStringList &e : entries) {
        QStringList entry{invoiceField(e.value(0)), amountField(e.value(1))};
        for (int i = 2; i < e.size(); ++i)
            entry << nameKey(e.at(i));
        entryKeys << OutsideRecords::contentKey(entry);
    }
    std::sort(entryKeys.begin(), entryKeys.end());
    for (const QString &entry : qAsConst(entryKeys))
        fields << QString(QChar(0x1e)) << entry;
    return OutsideRecords::contentKey(fields);
}

QString StatementIdentity::identifierKey(const QString &identifier)
{
    QString k = identifier.simplified();
    k.remove(QLatin1Char('.'));
    return k.left(23);
}

QString StatementIdentity::lineContent(const Line &line)
{
    // A line gives its amount in the credit or in the debit cell: the sign tells them apart.
    const bool debit = line.credit.trimmed().isEmpty() && !line.debit.trimmed().isEmpty();
    qint64 rappen = 0;
    const QString cell = debit ? line.debit : line.credit;
    QString amount = amountField(cell);
    if (rappenOf(cell, &rappen)) {
        const bool negative = (rappen < 0) != debit;
        amount = (negative ? QStringLiteral("-") : QStringLiteral("+"))
                 + QString::number(std::abs(rappen));
    }
    return OutsideRecords::contentKey({dateField(line.date), amount});
}

void StatementIdentity::keepMost(const QHash<QString, int> &inFile, QHash<QString, int> *most)
{
    for (auto it = inFile.constBegin(); it != inFile.constEnd(); ++it)
        (*most)[it.key()] = qMax(most->value(it.key()), it.value());
}

QVector<StatementIdentity::Match> StatementIdentity::takeFile(const QVector<Line> &lines)
{
    // The files taken so far are one record of the account: of each line (an identifier with its
    // content, or a line without one by its content and text) as many as the file that held it
    // most often. Lines with identifiers are different bookings where their identifiers differ,
    // lines without one where their texts differ; a line of one kind may be a booking of the
    // other kind of the same content (the month once as XML, once as HTML without the bank's
    // links). So the account holds at least as many bookings of a content as the larger kind
    // counts, and a file has as many new ones as it adds to that figure. Each line taken before
    // pairs with one line of a later file at most, first as the same line, then as an alike one:
    // what is listed, alike and the same depends on the lines, not on the order of the files.
    const int count = lines.size();
    QVector<QString> keys(count);
    QVector<QString> contents(count);
    QVector<bool> identified(count);
    for (int i = 0; i < count; ++i) {
        const QString id = identifierKey(lines.at(i).identifier);
        contents[i] = lineContent(lines.at(i));
        identified[i] = !id.isEmpty();
        keys[i] = identified[i]
                      ? OutsideRecords::contentKey({id, contents.at(i)})
                      : OutsideRecords::contentKey({contents.at(i), nameKey(lines.at(i).text)});
    }
    // The same: the n-th line of a key where the files before held the key n times or more.
    // Beyond that, a line adds to its kind of its content.
    QVector<Match> result(count, New);
    QHash<QString, int> identifiers, full;
    QHash<QString, int> addedIdentified, addedLoose;
    for (int i = 0; i < count; ++i) {
        const int n = ++(identified.at(i) ? identifiers : full)[keys.at(i)];
        if (n <= (identified.at(i) ? m_identifiers : m_full).value(keys.at(i)))
            result[i] = Same;
        else
            ++(identified.at(i) ? addedIdentified : addedLoose)[contents.at(i)];
    }
    // How many of the lines added are new bookings, per content; the identified lines first: a
    // new identifier is surely another booking than the lines with other identifiers.
    QHash<QString, int> newIdentified, newLoose;
    for (int i = 0; i < count; ++i) {
        const QString &c = contents.at(i);
        if (result.at(i) == Same || newIdentified.contains(c))
            continue;
        const int before = qMax(m_identified.value(c), m_loose.value(c));
        const int moreIdentified = addedIdentified.value(c);
        const int moreLoose = addedLoose.value(c);
        m_identified[c] += moreIdentified;
        m_loose[c] += moreLoose;
        const int added = qMax(m_identified.value(c), m_loose.value(c)) - before;
        newIdentified[c] = qMin(moreIdentified, added);
        newLoose[c] = added - newIdentified.value(c);
    }
    for (int i = 0; i < count; ++i) {
        if (result.at(i) == Same)
            continue;
        int &left = (identified.at(i) ? newIdentified : newLoose)[contents.at(i)];
        if (left > 0)
            --left;
        else
            result[i] = Alike;
    }
    keepMost(identifiers, &m_identifiers);
    keepMost(full, &m_full);
    return result;
}

QString StatementIdentity::adviceContent(const QString &date, const QStringList &amounts)
{
    QList<QString> rappen;
    for (const QString &a : amounts) {
        QString t = a;
        t.remove(QLatin1Char('+'));
        t.remove(QRegularExpression(QStringLiteral("\\s-$")));
        rappen << amountField(t.trimmed());
    }
    std::sort(rappen.begin(), rappen.end());
    return OutsideRecords::contentKey(QStringList{dateField(date)} + rappen);
}

} // namespace Platform
