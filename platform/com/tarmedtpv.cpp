/*
 * Answers tax-point queries from rows of tpv.tsv that are read once, at construction. Calls arrive
 * by method name, which is compared with lower-case literals, so "SearchTPVPhysician" has to come
 * in already lowered. A search copies the matching rows into m_found and rewinds m_next; the first
 * and next calls then hand out one row each through the argument list. Fetching before a search,
 * or after a close, finds m_found empty and answers false.
 */
#include "tarmedtpv.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTextStream>

namespace Platform {

namespace {

const QStringList &laws()
{
    static const QStringList list = {QStringLiteral("KVG"), QStringLiteral("UVG"), QStringLiteral("MVG"),
                                     QStringLiteral("IVG"), QStringLiteral("VVG")};
    return list;
}

// Index = the enumeration's number.
const QStringList &cantons()
{
    // The order is the numbering: 0 is CantonUndefined, 1 is AG and 26 is ZH, so an entry inserted
    // or moved shifts the number of those after it.
    static const QStringList list =
        QStringLiteral("CantonUndefined AG AI AR BE BL BS FR GE GL GR JU LU NE NW OW SG SH SO SZ TG TI UR VD VS ZG ZH "
                       "Liechtenstein Germany Italy France")
            .split(QLatin1Char(' '));
    return list;
}

// A number is looked up by position, so 1 among the laws gives "UVG", and one outside the list
// gives an empty string. Other text only loses a leading "en" and is not checked against the list.
QString enumName(const QVariant &value, const QStringList &names)
{
    const QString text = value.toString().trimmed();
    bool isNumber = false;
    const int n = text.toInt(&isNumber);
    if (isNumber)
        return names.value(n);
    return text.startsWith(QLatin1String("en")) ? text.mid(2) : text;
}

// An empty or malformed date becomes a null QDateTime, so the argument keeps its type; a valid one
// becomes midnight of that day.
QVariant dateValue(const QString &text)
{
    const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy"));
    return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant(QDateTime());
}

} // namespace

TarmedTpv::TarmedTpv(const ComIniFile &data) : m_data(data)
{
    QFile file(ComRegistry::componentsFolder() + folderName() + QStringLiteral("/tpv.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    bool title = true;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (title) {
            title = false;
            continue;
        }
        // The line is split untrimmed, since trimming would drop empty trailing columns.
        if (!line.trimmed().isEmpty())
            m_rows << line.split(QLatin1Char('\t'));
    }
}

QString TarmedTpv::lawName(const QVariant &value)
{
    return enumName(value, laws());
}

QString TarmedTpv::cantonName(const QVariant &value)
{
    return enumName(value, cantons());
}

// False means a wrong argument count only. Past the last row it answers true and leaves the
// arguments untouched, so the callers work out separately whether a row was there.
bool TarmedTpv::fill(QVariantList &args)
{
    if (args.size() != 5)
        return false;
    if (m_next >= m_found.size())
        return true;
    const QStringList &row = m_found.at(m_next++);
    args[0] = row.value(2).trimmed().toDouble();
    args[1] = row.value(3).trimmed().toDouble();
    args[2] = row.value(4);
    args[3] = dateValue(row.value(5));
    args[4] = dateValue(row.value(6));
    return true;
}

bool TarmedTpv::call(const QString &method, QVariantList &args, QVariant &result)
{
    if (method == QLatin1String("open") && args.isEmpty()) {
        const QString open = m_data.value(QStringLiteral("Behaviour"), QStringLiteral("OpenResult"),
                                          QStringLiteral("true")).toLower();
        result = open == QLatin1String("true") || open == QLatin1String("1") || open == QLatin1String("yes");
        return true;
    }
    if (method == QLatin1String("close") && args.isEmpty()) {
        m_found.clear();
        m_next = 0;
        result = true;
        return true;
    }
    if (method == QLatin1String("searchtpvphysician") && args.size() == 6) {
        const QString law = lawName(args.at(1));
        const QString canton = cantonName(args.at(2));
        m_found.clear();
        m_next = 0;
        for (const QStringList &row : m_rows) {
            // Validity dates play no part here, so rows of different periods are all found and
            // counted.
            if (row.value(0).trimmed() == law && row.value(1).trimmed() == canton)
                m_found << row;
        }
        args[5] = m_found.size();
        result = !m_found.isEmpty();
        return true;
    }
    if (method == QLatin1String("getfirsttpv")) {
        m_next = 0;
        const bool any = !m_found.isEmpty();
        if (!fill(args))
            return false;
        result = any;
        return true;
    }
    if (method == QLatin1String("getnexttpv")) {
        // Taken before fill() advances m_next; with one row left, a later check would already
        // answer false for that row.
        const bool any = m_next < m_found.size();
        if (!fill(args))
            return false;
        result = any;
        return true;
    }
    return false;
}

QStringList TarmedTpv::documentation() const
{
    return {QStringLiteral("bool Open()"),
            QStringLiteral("bool SearchTPVPhysician(QString, LawType, CantonType, double, double, int&)"),
            QStringLiteral("bool GetFirstTPV(double&, double&, QString&, QDateTime&, QDateTime&)"),
            QStringLiteral("bool GetNextTPV(double&, double&, QString&, QDateTime&, QDateTime&)"),
            QStringLiteral("bool Close()")};
}

} // namespace Platform
