#include "ftplistparser.h"

#include <QRegularExpression>
#include <QStringList>

namespace Platform {

namespace {

int monthFromName(const QString &name)
{
    static const QStringList months = {
        QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"), QStringLiteral("apr"),
        QStringLiteral("may"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("aug"),
        QStringLiteral("sep"), QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    return months.indexOf(name.toLower()) + 1; // 0 when unknown
}

bool parseUnix(const QString &line, FtpEntry *entry, const QDateTime &now)
{
    // type+permissions, links, owner, [group], size, month, day, time or year, name. The group
    // column is missing on some servers; device files (size "major, minor") are no entries.
    static const QRegularExpression re(QStringLiteral(
        "^([-dlbcps])[-rwxsStTl]{9}\\S*\\s+\\d+\\s+\\S+\\s+(?:\\S+\\s+)?(\\d+)\\s+"
        "([A-Za-z]{3})\\s+(\\d{1,2})\\s+(\\d{1,2}:\\d{2}|\\d{4})\\s(.+)$"));
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch())
        return false;
    const QChar type = m.captured(1).at(0);
    const int month = monthFromName(m.captured(3));
    const int day = m.captured(4).toInt();
    if (month == 0)
        return false;
    const QString timeOrYear = m.captured(5);
    QDateTime when;
    if (timeOrYear.contains(QLatin1Char(':'))) {
        const QTime time = QTime::fromString(timeOrYear, QStringLiteral("H:mm"));
        // Recent files come without a year: this year, unless that lies in the future.
        QDate date(now.date().year(), month, day);
        if (date.isValid() && date > now.date().addDays(1))
            date = QDate(now.date().year() - 1, month, day);
        when = QDateTime(date, time, Qt::LocalTime);
    } else {
        when = QDateTime(QDate(timeOrYear.toInt(), month, day), QTime(0, 0), Qt::LocalTime);
    }
    QString name = m.captured(6);
    if (type == QLatin1Char('l')) {
        const int arrow = name.indexOf(QLatin1String(" -> "));
        if (arrow >= 0)
            name.truncate(arrow);
    }
    // A link line may name only its target (" -> target"): no entry without a name.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    entry->name = name;
    entry->size = m.captured(2).toLongLong();
    entry->lastModified = when.isValid() ? when : QDateTime();
    entry->isDir = type == QLatin1Char('d');
    entry->isSymLink = type == QLatin1Char('l');
    // A link is reported as a file, as the old client did: downloading it fetches the target.
    entry->isFile = type == QLatin1Char('-') || entry->isSymLink;
    return true;
}

bool parseDos(const QString &line, FtpEntry *entry)
{
    // "01-15-24  03:04PM       <DIR>          name" or "... 1234 name"; four-digit years and
    // 24-hour times occur as well.
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{2})-(\\d{2})-(\\d{2}|\\d{4})\\s+(\\d{1,2}):(\\d{2})\\s*([AaPp][Mm])?\\s+"
        "(<DIR>|\\d+)\\s+(.+)$"));
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch())
        return false;
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        year += year < 70 ? 2000 : 1900;
    int hour = m.captured(4).toInt();
    const QString ampm = m.captured(6).toUpper();
    if (!ampm.isEmpty()) {
        if (hour < 1 || hour > 12)
            return false;
        hour = hour % 12 + (ampm == QLatin1String("PM") ? 12 : 0);
    }
    const QDate date(year, m.captured(1).toInt(), m.captured(2).toInt());
    const QTime time(hour, m.captured(5).toInt());
    if (!date.isValid() || !time.isValid())
        return false;
    const bool dir = m.captured(7) == QLatin1String("<DIR>");
    entry->name = m.captured(8);
    entry->size = dir ? 0 : m.captured(7).toLongLong();
    entry->lastModified = QDateTime(date, time, Qt::LocalTime);
    entry->isDir = dir;
    entry->isFile = !dir;
    entry->isSymLink = false;
    return true;
}

} // namespace

QDateTime FtpListParser::parseTimeVal(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(\\d{2})(\\d{2})(\\d{2})(?:\\.(\\d{1,3})\\d*)?$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return QDateTime();
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    int ms = 0;
    if (m.capturedLength(7) > 0)
        ms = m.captured(7).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

namespace {

// A name with a line break in it could never be asked for again (the client refuses to send one)
// and would break the lines of any list it is shown in: such a line names no entry.
bool holdsLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'))
           || text.contains(QChar(0));
}

} // namespace

bool FtpListParser::parseMlsdLine(const QString &line, FtpEntry *entry)
{
    // "fact=value;fact=value; name": the facts end at the first blank, the name is the rest.
    QString text = line;
    while (text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (holdsLineBreak(text))
        return false;
    const int blank = text.indexOf(QLatin1Char(' '));
    if (blank < 0 || blank + 1 >= text.size())
        return false;
    FtpEntry e;
    e.name = text.mid(blank + 1);
    QString type;
    const QStringList facts = text.left(blank).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &fact : facts) {
        const int eq = fact.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = fact.left(eq).toLower();
        const QString value = fact.mid(eq + 1);
        if (key == QLatin1String("type"))
            type = value.toLower();
        else if (key == QLatin1String("size"))
            e.size = value.toLongLong();
        else if (key == QLatin1String("modify"))
            e.lastModified = parseTimeVal(value);
    }
    if (type == QLatin1String("cdir") || type == QLatin1String("pdir"))
        return false;
    if (type.startsWith(QLatin1String("os.unix=slink"))) {
        e.isSymLink = true;
        e.isFile = true;
    } else {
        e.isDir = type == QLatin1String("dir");
        e.isFile = type == QLatin1String("file");
    }
    if (!e.isDir && !e.isFile)
        return false;
    *entry = e;
    return true;
}

bool FtpListParser::parseListLine(const QString &line, FtpEntry *entry, const QDateTime &now)
{
    QString text = line;
    while (text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (text.isEmpty() || holdsLineBreak(text))
        return false;
    if (text.at(0).isDigit())
        return parseDos(text, entry);
    return parseUnix(text, entry, now);
}

} // namespace Platform
