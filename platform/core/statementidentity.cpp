// The identity of settlements and statement lines.
#include "statementidentity.h"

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
    return name.normalized(QString::NormalizationForm_C).toCaseFolded().simplified();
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
    QVector<Match> result;
    result.reserve(lines.size());
    QHash<QString, int> identifiers, full, content, contentLoose;
    for (const Line &line : lines) {
        const QString id = identifierKey(line.identifier);
        const QString c = lineContent(line);
        const int nc = ++content[c];
        if (!id.isEmpty()) {
            // The identifier with the line's content: a line under a known identifier with
            // another date or amount is listed, never dropped.
            const int n = ++identifiers[OutsideRecords::contentKey({id, c})];
            // Another identifier is another line, unless one without any matches it.
            if (n <= m_identifiers.value(OutsideRecords::contentKey({id, c})))
                result << Same;
            else if (nc <= m_contentLoose.value(c))
                result << Alike;
            else
                result << New;
            continue;
        }
        const QString f = OutsideRecords::contentKey({c, nameKey(line.text)});
        const int nf = ++full[f];
        ++contentLoose[c];
        if (nf <= m_full.value(f))
            result << Same;
        else if (nc <= m_content.value(c))
            result << Alike;
        else
            result << New;
    }
    keepMost(identifiers, &m_identifiers);
    keepMost(full, &m_full);
    keepMost(content, &m_content);
    keepMost(contentLoose, &m_contentLoose);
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
