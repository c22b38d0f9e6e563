// The identity of settlements and statement lines.
#include "statementidentity.h"
#include "textfold.h"

#include "outsiderecords.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>
#include <cmath>

namespace Platform {

namespace {

// A date field of a key: yyyy-MM-dd where it is a date, else as written.
QString dateField(const QString &text)
{
    const QDate d = StatementIdentity::dateOf(text);
    if (!d.isValid())
        return text.simplified();
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    if (y < 1 || y > 9999)
        return d.toString(Qt::ISODate);
    // Written by hand: every statement line of an import has its key made.
    QString iso(10, Qt::Uninitialized);
    QChar *out = iso.data();
    const auto put = [&out](int value, int digits) {
        for (int k = digits - 1; k >= 0; --k, value /= 10)
            out[k] = QLatin1Char(char('0' + value % 10));
        out += digits;
    };
    put(y, 4);
    *out++ = QLatin1Char('-');
    put(m, 2);
    *out++ = QLatin1Char('-');
    put(day, 2);
    return iso;
}

bool asciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// The forms nearly every line has, read without the expressions: "dd.MM.yyyy" and an amount of
// plain digits with up to two decimals ("1250.5", "-12,05", "250.-"). false: not of that form,
// the expression decides.
bool plainDate(QStringView t, QDate *date)
{
    if (t.size() != 10 || t.at(2) != QLatin1Char('.') || t.at(5) != QLatin1Char('.'))
        return false;
    int v[8];
    const int at[8] = {0, 1, 3, 4, 6, 7, 8, 9};
    for (int k = 0; k < 8; ++k) {
        if (!asciiDigit(t.at(at[k])))
            return false;
        v[k] = t.at(at[k]).unicode() - '0';
    }
    *date = QDate(v[4] * 1000 + v[5] * 100 + v[6] * 10 + v[7], v[2] * 10 + v[3], v[0] * 10 + v[1]);
    return true;
}

bool plainRappen(QStringView t, bool *isAmount, qint64 *rappen)
{
    int i = 0;
    const bool negative = !t.isEmpty() && t.at(0) == QLatin1Char('-');
    if (!t.isEmpty() && (negative || t.at(0) == QLatin1Char('+')))
        ++i;
    const int first = i;
    qint64 francs = 0;
    while (i < t.size() && asciiDigit(t.at(i)) && i - first < 16)
        francs = francs * 10 + (t.at(i++).unicode() - '0');
    if (i == first || i - first > 15)
        return false;
    qint64 cents = 0;
    if (i < t.size()) {
        if (t.at(i) != QLatin1Char('.') && t.at(i) != QLatin1Char(','))
            return false;
        const QStringView rest = t.mid(i + 1);
        if (rest.size() == 1 && (rest.at(0) == QLatin1Char('-') || rest.at(0) == QChar(0x2013))) {
            cents = 0;
        } else if ((rest.size() == 1 || rest.size() == 2) && asciiDigit(rest.at(0))
                   && (rest.size() == 1 || asciiDigit(rest.at(1)))) {
            cents = (rest.at(0).unicode() - '0') * 10
                    + (rest.size() == 2 ? rest.at(1).unicode() - '0' : 0);
        } else {
            return false;
        }
    }
    *isAmount = true;
    *rappen = negative ? -(francs * 100 + cents) : francs * 100 + cents;
    return true;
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
    QDate plain;
    if (plainDate(QStringView(text).trimmed(), &plain))
        return plain;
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
    bool isAmount = false;
    if (plainRappen(QStringView(text).trimmed(), &isAmount, rappen))
        return isAmount;
    static const QRegularExpression amount(QStringLiteral(
        "^([-+]?)(\\d{1,3}(?:['\\x{2019} \\x{a0}\\x{202f}]\\d{3})+|\\d+)"
        "(?:[.,](\\d{1,2}|-|\\x{2013}))?$"));
    const QRegularExpressionMatch m = amount.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    // The francs' digits without their thousands marks.
    QString francs;
    const QStringRef given = m.capturedRef(2);
    francs.reserve(given.size());
    for (const QChar c : given) {
        if (c.isDigit())
            francs += c;
    }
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
    const QString &cell = debit ? line.debit : line.credit;
    QString amount;
    if (rappenOf(cell, &rappen)) {
        const bool negative = (rappen < 0) != debit;
        amount = (negative ? QStringLiteral("-") : QStringLiteral("+"))
                 + QString::number(std::abs(rappen));
    } else {
        amount = QLatin1Char('?') + cell.simplified();
    }
    return OutsideRecords::contentKey({dateField(line.date), amount});
}

int StatementIdentity::fewestBookings(const Account &a)
{
    // The identified bookings, the bookings without one (of each text as many as the file that
    // held it most often), less as many identified ones as can be one of those. An identified
    // booking is one of a text's bookings unless a file holds it beside all of that text's
    // bookings. Tried in every way for the few lines of one day and amount; beyond that the
    // identified lines are taken as they come, which counts no fewer bookings than there are.
    const QStringList ids = a.ids.values();
    const QStringList texts = a.most.keys();
    int loose = 0;
    for (int n : a.most)
        loose += n;
    QHash<QString, int> used;
    QVector<QHash<QString, int>> usedInFile(a.files.size());
    int best = 0;
    long budget = 20000;
    std::function<void(int, int)> tryFrom = [&](int at, int merged) {
        if (merged + (ids.size() - at) <= best || --budget < 0)
            return;
        if (at == ids.size()) {
            best = merged;
            return;
        }
        const QString &id = ids.at(at);
        for (const QString &t : texts) {
            if (used.value(t) >= a.most.value(t))
                continue;
            bool fits = true;
            for (int f = 0; f < a.files.size() && fits; ++f) {
                const File &file = a.files.at(f);
                fits = !file.ids.contains(id)
                       || file.texts.value(t) + usedInFile.at(f).value(t) < a.most.value(t);
            }
            if (!fits)
                continue;
            ++used[t];
            for (int f = 0; f < a.files.size(); ++f)
                if (a.files.at(f).ids.contains(id))
                    ++usedInFile[f][t];
            tryFrom(at + 1, merged + 1);
            --used[t];
            for (int f = 0; f < a.files.size(); ++f)
                if (a.files.at(f).ids.contains(id))
                    --usedInFile[f][t];
        }
        tryFrom(at + 1, merged);
    };
    tryFrom(0, 0);
    return ids.size() + loose - best;
}

QVector<StatementIdentity::Match> StatementIdentity::takeFile(const QVector<Line> &lines)
{
    // The files taken so far are one record of the account, per date, amount and sign: the
    // bank's identifiers (each one booking), the texts of lines without one (as many bookings of
    // a text as the file that held it most often) and what each file held. Lines of one file are
    // as many bookings; an identifier two lines of one file carry tells nothing apart and counts
    // as none. Lines with different identifiers, or without one and with different texts, are
    // different bookings; a line with an identifier and one without may be one booking (the
    // month once as XML, once as HTML without the bank's links) unless one file holds both. A
    // line is the same when its identifier, or its text as often, was taken before; of the
    // others, as many are new as the account holds bookings more than before at the fewest, and
    // the rest are alike, to be taken by hand. The lines a later file repeats of an earlier one
    // first, and so the lines listed, alike and the same add up to the same in any order.
    const int count = lines.size();
    QVector<QString> ids(count), contents(count), texts(count);
    QHash<QString, int> idsInFile;
    for (int i = 0; i < count; ++i) {
        ids[i] = identifierKey(lines.at(i).identifier);
        contents[i] = lineContent(lines.at(i));
        texts[i] = nameKey(lines.at(i).text);
        if (!ids.at(i).isEmpty())
            ++idsInFile[ids.at(i)];
    }
    for (int i = 0; i < count; ++i) {
        if (idsInFile.value(ids.at(i)) > 1)
            ids[i].clear();
    }
    QVector<Match> result(count, New);
    QHash<QString, File> files;
    QStringList order;
    // The lines of each content, in file order: each content walks its own lines only.
    QHash<QString, QVector<int>> linesOf;
    for (int i = 0; i < count; ++i) {
        const QString &c = contents.at(i);
        if (!files.contains(c))
            order << c;
        linesOf[c].append(i);
        File &file = files[c];
        const Account &before = m_accounts.value(c);
        if (!ids.at(i).isEmpty()) {
            file.ids.insert(ids.at(i));
            if (before.ids.contains(ids.at(i)))
                result[i] = Same;
        } else if (++file.texts[texts.at(i)] <= before.most.value(texts.at(i))) {
            result[i] = Same;
        }
    }
    // A line belongs to one content: one flag a line serves every content.
    QVector<bool> chosen(count, false);
    for (const QString &c : qAsConst(order)) {
        Account &account = m_accounts[c];
        const int before = fewestBookings(account);
        const File &file = files.value(c);
        account.ids.unite(file.ids);
        for (auto it = file.texts.constBegin(); it != file.texts.constEnd(); ++it)
            account.most[it.key()] = qMax(account.most.value(it.key()), it.value());
        account.files.append(file);
        int fresh = fewestBookings(account) - before;
        const QVector<int> mine = linesOf.value(c);
        // The new ones: the identified lines before those without (a new identifier is surely
        // none of the identified bookings), each first where no booking it may be had its text.
        for (int pass = 0; pass < 4 && fresh > 0; ++pass) {
            for (int k = 0; k < mine.size() && fresh > 0; ++k) {
                const int i = mine.at(k);
                if (result.at(i) != New || chosen.at(i) || ids.at(i).isEmpty() != (pass >= 2))
                    continue;
                const bool known = (ids.at(i).isEmpty() ? account.idTexts : account.looseTexts)
                                       .contains(texts.at(i));
                if (known != (pass % 2 == 1))
                    continue;
                chosen[i] = true;
                --fresh;
            }
        }
        for (const int i : mine) {
            if (result.at(i) == New && !chosen.at(i))
                result[i] = Alike;
            (ids.at(i).isEmpty() ? account.looseTexts : account.idTexts).insert(texts.at(i));
        }
    }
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
