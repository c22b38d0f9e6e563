/*
 * Works on plain texts: completes typed dates, rounds prices on their decimal digits and shortens
 * chosen paths to relative ones. Today's date is an argument of normalizeDate(), so the same input
 * gives the same result. What normalizeDate() returns is empty, a valid "dd.MM.yyyy" that
 * isDateText() accepts, or the input without its points, which isDateText() refuses. formatPrice()
 * lets only texts that pass isPriceText() reach the rounding, which relies on that shape.
 */
#include "formvalues.h"

#include "germandates.h"

#include <QRegularExpression>
#include <QStringList>

namespace P5 {
namespace FormValues {

QString plainDateText(const QDate &date)
{
    if (!date.isValid())
        return QString();
    return date.toString(QStringLiteral("dd")) + QLatin1Char('.') + date.toString(QStringLiteral("MM"))
           + QLatin1Char('.') + date.toString(QStringLiteral("yyyy"));
}

QString normalizeDate(QString text, int kind, const QDate &today)
{
    if (text.isEmpty() || text == QLatin1String("0") || text == QLatin1String("."))
        return QString();

    const QChar dot = QLatin1Char('.');
    if (text.contains(dot)) {
        // The three steps build on one another, since the later ones go by the positions of the
        // points: "1.3" becomes "1.3.", then "01.3.", then "01.03.". After that the points can be
        // dropped without losing which digits are day and month.
        if (text.count(dot) == 1 && text.size() > 2 && !text.endsWith(dot))
            text += dot; // 15.3 -> 15.3.
        if (text.indexOf(dot) == 1)
            text.prepend(QLatin1Char('0')); // 1.3. -> 01.3.
        if (text.lastIndexOf(dot) == text.indexOf(dot) + 2)
            text = text.left(2) + QStringLiteral(".0") + text.mid(3); // 01.3. -> 01.03.
    }
    const QString digits = QString(text).remove(dot);
    const int n = digits.size();
    if (n == 0)
        return QString();

    const QString y = today.toString(QStringLiteral("yyyy"));
    const QString m = today.toString(QStringLiteral("MM"));
    QString date;
    bool twoDigitYear = true;
    // The number of digits decides how the date is read. Beyond eight, the rest is ignored for the
    // date; three digits fit no branch, so date stays empty and the digits come back as they are.
    if (n >= 8) {
        date = digits.left(8);
        twoDigitYear = false;
    } else if (n == 7) {
        // Three digits of the year take this millennium's digit. A completion beyond a year
        // ahead, or a birth date after today ("1.5.197" -> 2197), is a slipped digit, not a date.
        date = digits.left(4) + y.left(1) + digits.right(3);
        twoDigitYear = false;
        const QDate completed(date.mid(4).toInt(), date.mid(2, 2).toInt(), date.left(2).toInt());
        if (completed.isValid() && (completed > today.addYears(1) || (kind == BirthKind && completed > today)))
            return digits;
    } else if (n == 6) {
        // In 2024, "150324" becomes "15032024"; the five digits "15034" of the next branch become
        // "15032004".
        date = digits.left(4) + y.left(2) + digits.right(2);
    } else if (n == 5) {
        date = digits.left(4) + y.left(2) + QLatin1Char('0') + digits.right(1);
    } else if (n == 4) {
        date = digits + y;
    } else if (n == 2) {
        if (digits.toInt() > today.daysInMonth())
            return QString();
        date = digits + m + y;
    } else if (n == 1) {
        date = QLatin1Char('0') + digits + m + y;
    }

    if (twoDigitYear && date.size() == 8) {
        const QString cc = date.mid(4, 2);
        const QString yy = date.right(2);
        // Both dates become numbers of the form yyyyMMdd, which compare like dates. On 29 February
        // the limit is no real date, yet it still orders correctly.
        const qlonglong asNumber = QString(date.mid(4, 4) + date.mid(2, 2) + date.left(2)).toLongLong();
        const qlonglong yearAhead =
            QString(QString::number(today.year() + 1) + today.toString(QStringLiteral("MMdd"))).toLongLong();
        const QString previousCentury = QString::number(cc.toInt() - 1);
        const int previousYear = QString(previousCentury + yy).toInt();
        // With today 15.03.2024, "010125" stays 2025 as a plain date, but as a birth date becomes
        // 1925, because 2024 - 1925 is 99. "010124" stays 2024 for both kinds, as 1924 is 100
        // years back. A current year filled in above passes through here unchanged for the same
        // reason.
        if (asNumber > yearAhead || (kind == BirthKind && y.toInt() - previousYear <= 99))
            date = date.left(4) + previousCentury + yy;
    }

    bool okDay = false, okMonth = false, okYear = false;
    const int day = date.left(2).toInt(&okDay);
    const int month = date.mid(2, 2).toInt(&okMonth);
    const int year = date.mid(4).toInt(&okYear);
    const QDate result(year, month, day);
    // Years before 1753 are slips too ("1.1.1070"): the dates of living people and their treatments.
    if (date.size() == 8 && okDay && okMonth && okYear && result.isValid() && result.year() >= 1753)
        return plainDateText(result);
    // Returning the digits rather than an empty text keeps the typed input visible and lets
    // isDateText() refuse it.
    return digits;
}

QString dateToolTip(const QDate &date)
{
    if (!date.isValid())
        return QString();
    return date.toString(QStringLiteral("dd")) + QStringLiteral(". ")
           + GermanDates::tipMonthName(date.month()) + QLatin1Char(' ')
           + date.toString(QStringLiteral("yyyy")) + QStringLiteral("  (")
           + GermanDates::weekdayName(date) + QLatin1Char(')');
}

QString dateTipText(const QDate &date)
{
    if (!date.isValid())
        return QString();
    return GermanDates::weekdayName(date) + QStringLiteral(", den ")
           + date.toString(QStringLiteral("dd")) + QStringLiteral(". ")
           + GermanDates::tipMonthName(date.month()) + QLatin1Char(' ')
           + date.toString(QStringLiteral("yyyy"));
}

namespace {

// A price text rounded to `decimals` places on its decimal digits, half away from zero: "1.005"
// to two places is "1.01", as written, not as the nearest binary number (1.00499...) has it.
QString roundedPriceText(const QString &text, int decimals)
{
    QString s = text.trimmed();
    const bool negative = s.startsWith(QLatin1Char('-'));
    if (negative)
        s.remove(0, 1);
    QString whole = s.section(QLatin1Char('.'), 0, 0);
    const QString fraction = s.section(QLatin1Char('.'), 1);
    // Leading zeros go, but one digit stays: "007" gives "7" and "0" stays "0". An empty whole
    // part, as in ".5", becomes "0" below.
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    // Rounding runs on the digits without the point: "1.005" to two places gives "100", the next
    // digit is 5, so it becomes "101" and the point goes back in as "1.01".
    QString digits = whole + fraction.left(decimals).leftJustified(decimals, QLatin1Char('0'));
    if (fraction.size() > decimals && fraction.at(decimals) >= QLatin1Char('5')) {
        int i = digits.size() - 1;
        // The carry runs left over nines. "9.995" to two places starts as "999", becomes "000"
        // with i at -1, and the added 1 makes "1000", thus "10.00".
        for (; i >= 0 && digits.at(i) == QLatin1Char('9'); --i)
            digits[i] = QLatin1Char('0');
        if (i < 0)
            digits.prepend(QLatin1Char('1'));
        else
            digits[i] = QChar(digits.at(i).unicode() + 1);
    }
    QString out = decimals > 0 ? digits.left(digits.size() - decimals) + QLatin1Char('.')
                                     + digits.right(decimals)
                               : digits;
    // A value that rounds to zero loses its minus: "-0.004" to two places gives "0.00".
    const bool zero = !digits.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return negative && !zero ? QLatin1Char('-') + out : out;
}

} // namespace

QString formatPrice(const QString &text, int decimals, bool *ok)
{
    if (ok)
        *ok = true;
    if (text.isEmpty())
        return text;
    const bool isNumber = isPriceText(text);
    if (ok)
        *ok = isNumber;
    const int places = decimals < 0 ? 6 : decimals;
    return isNumber ? roundedPriceText(text, places) : QString::number(0.0, 'f', places);
}

bool isPriceText(const QString &text)
{
    // The second alternative needs a digit after a leading point, so "." and "-" alone do not
    // match, while "5." and ".5" do.
    static const QRegularExpression pattern(QStringLiteral("^-?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    return pattern.match(text.trimmed()).hasMatch();
}

bool isDateText(const QString &text)
{
    if (text.isEmpty())
        return true;
    // The pattern fixes the two and four digit shape, the calendar check refuses days such as
    // "31.02.2024".
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{2}\\.[0-9]{2}\\.[0-9]{4}$"));
    return pattern.match(text).hasMatch()
           && QDate::fromString(text, QStringLiteral("dd.MM.yyyy")).isValid();
}

namespace {
QStringList components(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}
} // namespace

RelativeChoice relativeChoice(const QString &currentFolder, const QString &chosenPath, bool isFile)
{
    // Plain text work: the dialogs hand back absolute paths, on every platform with "/".
    QString chosen = chosenPath;
    // A lone "/" stays, because stripping it would leave the root as an empty text.
    while (chosen.size() > 1 && chosen.endsWith(QLatin1Char('/')))
        chosen.chop(1);
    const int slash = chosen.lastIndexOf(QLatin1Char('/'));
    const QString name = chosen.mid(slash + 1);
    // qMax() matters for a name without a slash: left(-1) would return the whole text instead of
    // an empty folder.
    const QString target = isFile ? chosen.left(qMax(slash, 0)) : chosen;
    QString current = currentFolder;
    while (current.size() > 1 && current.endsWith(QLatin1Char('/')))
        current.chop(1);

    if (target == current)
        return {isFile ? name : QString(), true};
    // The added slash keeps "/a/bc" from being taken as a folder below "/a/b".
    if (target.startsWith(current + QLatin1Char('/'))) {
        QString rest = target.mid(current.size() + 1);
        if (isFile)
            rest += QLatin1Char('/') + name;
        return {rest, true};
    }
    const QStringList targetParts = components(target);
    const QStringList currentParts = components(current);
    // Only a folder above the current one is handled here; one with as many or more components is
    // a side branch and falls through to the absolute path.
    if (!targetParts.isEmpty() && targetParts.size() < currentParts.size()) {
        bool ancestor = true;
        for (int i = 0; i < targetParts.size(); ++i)
            ancestor = ancestor && targetParts.at(i) == currentParts.at(i);
        if (ancestor) {
            const int up = currentParts.size() - targetParts.size();
            if (isFile)
                return {QStringLiteral("../").repeated(up) + name, true};
            // A folder is written by its own name, so the path climbs one level further: from
            // "/a/b/c", the folder "/a" gives "../../../a", while the file "/a/x.txt" gives
            // "../../x.txt".
            return {QStringLiteral("../").repeated(up + 1) + name, true};
        }
    }
    return {chosenPath, false};
}

} // namespace FormValues
} // namespace P5
