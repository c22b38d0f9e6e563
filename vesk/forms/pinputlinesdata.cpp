// The line container of an input form and the date conversions between shown and stored text.
#include "pinputlinesdata.h"

#include <QRegularExpression>
#include "shortyear.h"

#include "labelfield.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPalette>

namespace {

// The inner line edit of a folder or file line (named "edit"), or the widget when it is a line
// edit itself; null for a choice.
QLineEdit *textEditOf(QWidget *w)
{
    // A null widget has to leave here, because findChild() below would be called through the null
    // pointer.
    if (!w)
        return nullptr;
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return edit;
    if (qobject_cast<QComboBox *>(w))
        return nullptr;
    return w->findChild<QLineEdit *>(QStringLiteral("edit"), Qt::FindDirectChildrenOnly);
}

// False for the empty text too, so a caller that gets true holds at least one digit.
bool isDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

// Item data of the extra item that keeps a stored choice value naming none of the items.
constexpr int kKeptChoiceRole = Qt::UserRole + 1;

// The position of the kept item (always the last one), -1 without one.
int keptChoiceItemOf(const QComboBox *combo)
{
    // An empty box gives last = -1, and the test on it comes before the item data is asked for.
    // The item is known by its role data and not by its text, which may equal that of a listed
    // item.
    const int last = combo->count() - 1;
    return last >= 0 && combo->itemData(last, kKeptChoiceRole).isValid() ? last : -1;
}

// The number of items the line lists, the kept item not counted.
int listedChoiceCount(const QComboBox *combo)
{
    // Stored numbers are valid from 0 up to one below this count. The kept item sits at exactly
    // this position, so a comparison with "<" shuts it out.
    return keptChoiceItemOf(combo) >= 0 ? combo->count() - 1 : combo->count();
}

void removeKeptChoiceItem(QComboBox *combo)
{
    const int kept = keptChoiceItemOf(combo);
    if (kept >= 0)
        combo->removeItem(kept);
}

// Taking the kept item out first does not shift the given position, because that item is the last
// one.
void selectListedChoice(QComboBox *combo, int item)
{
    removeKeptChoiceItem(combo);
    combo->setCurrentIndex(item);
}

void keepChoiceValue(QComboBox *combo, const QString &value)
{
    // An older kept item goes first, so a box holds at most one. The new one must be appended at
    // the end, since keptChoiceItemOf() looks at the last item alone. The value is both the shown
    // text and the role data that text() hands back for storing.
    removeKeptChoiceItem(combo);
    combo->addItem(value);
    const int kept = combo->count() - 1;
    combo->setItemData(kept, value, kKeptChoiceRole);
    combo->setItemData(kept,
                       QStringLiteral("Gespeicherter Wert, der in der Auswahl nicht vorkommt. "
                                      "Er bleibt erhalten, solange kein anderer Eintrag gewählt "
                                      "wird."),
                       Qt::ToolTipRole);
    combo->setCurrentIndex(kept);
}

} // namespace

// ---- date texts -----------------------------------------------------------------------------

int formFullYear(int shortYear, int month, int day, bool birthDate, const QDate &today)
{
    // Typing, pasting and storing all complete a short year through this one function, so the same
    // two digits get the same century for the same kind of date and the same day.
    return ShortYear::fullYear(shortYear, month, day, birthDate, today);
}

// Turns typed, pasted or stored text into dd.MM.yyyy. The text is brought to a bare row of digits,
// its length decides how the year is completed, and the finished date is checked against the
// calendar. Text that cannot be read as a date comes back as the untouched input, while dots alone
// or too few characters give an empty result. The working copy t is never returned half changed.
QString normaliseFormDate(const QString &input, bool birthDate, const QDate &today)
{
    // An ISO date, as other programs and the XML invoices write it: 1970-01-01, 1970-1-1,
    // 1964-02-28T00:00:00 (a time and zone after it are left out).
    static const QRegularExpression iso(QStringLiteral(
        "^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[T ]\\d{1,2}:\\d{2}(?::\\d{2}(?:\\.\\d+)?)?(?:Z|[+-]\\d{2}:?\\d{2})?)?\\s*$"));
    const QRegularExpressionMatch m = iso.match(input);
    if (m.hasMatch()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        // The right shape does not make a date: 2023-02-30 matches the pattern and is handed back
        // as it was typed.
        return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : input;
    }
    QString t = input;
    // Eight digits are the stored form yyyyMMdd, or ddMMyyyy as the date line reads them when
    // typed: "19700101" and "01011970" are both 1 January 1970. From kFirstFormYear on, no eight
    // digits are a date both ways.
    if (t.length() == 8 && isDigits(t)) {
        // The stored reading has precedence, and the typed one is tried when it fails. "01011970"
        // read as stored would have month 19, so it falls through and becomes 01.01.1970.
        const QDate stored(t.left(4).toInt(), t.mid(4, 2).toInt(), t.mid(6, 2).toInt());
        if (!(stored.isValid() && stored.year() >= kFirstFormYear)) {
            const QDate typed(t.mid(4, 4).toInt(), t.mid(2, 2).toInt(), t.left(2).toInt());
            if (typed.isValid() && typed.year() >= kFirstFormYear)
                return typed.toString(QStringLiteral("dd.MM.yyyy"));
        }
    }
    // Here eight characters without a dot are taken in stored order and turned round, "19700101"
    // to "01.01.1970". Letters may pass this step; the digit test below then returns the input,
    // not this turned text.
    if (t.length() == 8 && !t.contains(QLatin1Char('.')))
        t = t.mid(6, 2) + QLatin1Char('.') + t.mid(4, 2) + QLatin1Char('.') + t.left(4);
    if (t == QLatin1String(".") || t == QLatin1String(".."))
        return QString();
    if (t.contains(QLatin1Char('.'))) {
        // Day and month are padded to two digits because the dots are dropped next and the rest is
        // cut by position. "1.2.2020" becomes "01.2.2020", then "01.02.2020", then "01022020";
        // unpadded it would leave "122020", which reads as day 12 and month 20.
        if (t.indexOf(QLatin1Char('.')) == 1)
            t.prepend(QLatin1Char('0'));
        const int first = t.indexOf(QLatin1Char('.'));
        if (t.lastIndexOf(QLatin1Char('.')) == first + 2)
            t = t.left(2) + QLatin1String(".0") + t.mid(3);
    }
    t.remove(QLatin1Char('.'));
    const int len = t.length();
    // Too short for a day with a month. This is decided before the digit test, so even a short
    // text with letters gives an empty result and not the input.
    if (len <= 3)
        return QString();
    if (!isDigits(t))
        return input;
    const int day = t.left(2).toInt();
    const int month = t.mid(2, 2).toInt();
    auto fourDigits = [](int year) { return QString::number(year).rightJustified(4, QLatin1Char('0')); };
    QString digits;
    switch (len) {
    case 4: {
        // Day and month alone: the last such day that has come.
        int year = today.year();
        const QDate d(year, month, day);
        // On 10 March 2024 "0104" would lie ahead and becomes 01.04.2023, while "0103" stays in
        // 2024. A day the year lacks, such as 29 February 2023, is not moved back and fails the
        // date check at the end.
        if (d.isValid() && d > today)
            --year;
        digits = t + fourDigits(year);
        break;
    }
    case 5:
    case 6:
        // The year part is the one or two digits behind day and month.
        digits = t.left(4) + fourDigits(formFullYear(t.mid(4).toInt(), month, day, birthDate, today));
        break;
    case 7: {
        // A three-digit year gets the first digit of the current year in front. In 2024 "0101023"
        // becomes 01.01.2023, but "0101970" would become the year 2970, which the plausibility
        // test turns down, so the input comes back.
        digits = t.left(4) + QString::number(today.year()).left(1) + t.right(3);
        const QDate d(digits.right(4).toInt(), digits.mid(2, 2).toInt(), digits.left(2).toInt());
        if (!isPlausibleSevenDigitDate(d, birthDate, today))
            return input;
        break;
    }
    case 8: digits = t; break;
    default:
        // More digits than a date has are no date: cut to eight, a date pasted behind the date a
        // line held gave back the old one and the paste was gone without a word.
        return input;
    }
    // A text that is no date stays as it is, for the save to refuse it by the field's name.
    if (!isDigits(digits))
        return input;
    // Whichever case ran, digits is now in the order ddMMyyyy, so the year is on the right.
    const QDate d(digits.right(4).toInt(), digits.mid(2, 2).toInt(), digits.left(2).toInt());
    if (!d.isValid())
        return input;
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// The way back from the shown text to yyyyMMdd. It rearranges characters and does not ask whether
// the date exists: "32.13.2020" gives "20201332". What does not fit the pattern is returned as
// shown, so a caller that needs a real date asks isStorableFormDate().
QString storedFormDate(const QString &shown, bool birthDate, const QDate &today)
{
    if (shown.count(QLatin1Char('.')) != 2)
        return shown;
    QString c = shown;
    // The day must be padded before the month is looked at, because the month test counts on the
    // first dot being at position 2. "1.2.2020" becomes "01.2.2020", whose second dot at position
    // 4 shows a one-digit month, and then "01.02.2020".
    if (c.length() > 1 && c.at(1) == QLatin1Char('.'))
        c.prepend(QLatin1Char('0'));
    if (c.length() > 4 && c.at(4) == QLatin1Char('.'))
        c.insert(3, QLatin1Char('0'));
    // A two-digit year is completed as typing and pasting complete it.
    if (c.length() == 8 && c.at(2) == QLatin1Char('.') && c.at(5) == QLatin1Char('.') && isDigits(c.mid(6))) {
        const int year = formFullYear(c.mid(6).toInt(), c.mid(3, 2).toInt(), c.left(2).toInt(), birthDate, today);
        c = c.left(6) + QString::number(year).rightJustified(4, QLatin1Char('0'));
    }
    if (c.length() == 10 && c.at(2) == QLatin1Char('.') && c.at(5) == QLatin1Char('.'))
        return c.mid(6, 4) + c.mid(3, 2) + c.left(2);
    return shown;
}

// Limits the guess made for a three-digit year: a birth date may not lie after today, other dates
// at most one year ahead. There is no lower limit here.
bool isPlausibleSevenDigitDate(const QDate &date, bool birthDate, const QDate &today)
{
    if (!date.isValid())
        return false;
    if (birthDate)
        return date <= today;
    return date <= today.addYears(1);
}

// An empty line counts as storable, so a field that must be filled needs its own check.
bool isStorableFormDate(const QString &shown, bool birthDate, const QDate &today)
{
    if (shown.trimmed().isEmpty())
        return true;
    // storedFormDate() hands back what it cannot convert, so the length test sorts out most such
    // text and QDate judges the rest. A text already in stored form, such as "19700101", passes
    // through unchanged and is accepted.
    const QString stored = storedFormDate(shown.trimmed(), birthDate, today);
    if (stored.size() != 8)
        return false;
    const QDate date = QDate::fromString(stored, QStringLiteral("yyyyMMdd"));
    // The date line refuses years before 1753 ("1.1.1070" is a slip); the save refuses them too.
    return date.isValid() && date.year() >= kFirstFormYear;
}

// ---- paste readers ----------------------------------------------------------------------------

namespace {

// The reasons start with a verb, as in "ist kein Betrag", and so read as the end of a sentence
// whose subject is put in front. A new reason should keep that shape.
PastedValue refusedValue(const QString &reason)
{
    PastedValue v;
    v.reason = reason;
    return v;
}

PastedValue readValue(const QString &text)
{
    PastedValue v;
    v.ok = true;
    v.text = text;
    return v;
}

// Dot and comma are left out on purpose of this list: they can also be the decimal mark, which
// readPastedAmount() decides from their number and position.
bool isThousandsMark(QChar c)
{
    return c == QLatin1Char('\'') || c == QChar(0x2019) || c == QLatin1Char(' ') || c == QChar(0x00A0)
           || c == QChar(0x202F) || c == QChar(0x2009);
}

} // namespace

// Reads an amount by splitting it into digit groups and marks, then deciding which mark is the
// decimal one. With two decimals "CHF 1'234.5" gives "1234.50": no thousands marks, a dot, and the
// fraction filled up. A negative decimals sets no limit on the fraction, and a maxIntegerDigits of
// 0 or less none on the digits in front. Nothing is rounded or cut silently; what does not fit is
// refused with a reason.
PastedValue readPastedAmount(const QString &pasted, int decimals, int maxIntegerDigits)
{
    QString t = pasted.simplified();
    static const QRegularExpression currency(QStringLiteral("^(CHF|SFr\\.|Fr\\.)\\s*|\\s*(CHF|SFr\\.|Fr\\.)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    t.remove(currency);
    t = t.trimmed();
    // Whole francs as written in Switzerland: "120.-", "Fr. 120.–" (the dash stands for no
    // cents, it is no minus).
    static const QRegularExpression wholeFrancs(QStringLiteral("(?<=\\d)[.,] ?[-\\x{2013}\\x{2014}]$"));
    // This must come before the test for a minus, or the dash of "120.-" would get the amount
    // refused as negative.
    t.remove(wholeFrancs);
    if (t.isEmpty())
        return refusedValue(QStringLiteral("ist kein Betrag"));
    // A minus behind the number counts as well, and so does the typographic minus sign U+2212.
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QChar(0x2212)) || t.endsWith(QLatin1Char('-')))
        return refusedValue(QStringLiteral("ist negativ; das Feld nimmt keine negativen Beträge"));
    if (t.startsWith(QLatin1Char('+')))
        t.remove(0, 1);
    if (t.startsWith(QLatin1Char('.')) || t.startsWith(QLatin1Char(',')))
        t.prepend(QLatin1Char('0')); // ".50"
    // Digit groups and the marks between them.
    QStringList groups{QString()};
    QString marks;
    // There is one group more than there are marks: "1'234.50" gives the groups 1, 234, 50 and the
    // marks ' and dot. An empty group at a mark means that two marks follow each other or that one
    // stands in front.
    for (const QChar c : qAsConst(t)) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            groups.last() += c;
        } else if (c == QLatin1Char('.') || c == QLatin1Char(',') || isThousandsMark(c)) {
            if (groups.last().isEmpty())
                return refusedValue(QStringLiteral("ist kein Betrag"));
            marks += c;
            groups << QString();
        } else {
            return refusedValue(QStringLiteral("ist kein Betrag"));
        }
    }
    // A mark with nothing behind it, as in "120.", is refused.
    if (groups.last().isEmpty())
        return refusedValue(QStringLiteral("ist kein Betrag"));
    QString fraction;
    if (!marks.isEmpty()) {
        const QChar last = marks.at(marks.size() - 1);
        // The last mark is the decimal one if it is a dot or comma that occurs once. In "1.234,50"
        // that is the comma; in "1.234.567" the dot occurs twice, so both dots separate thousands.
        const bool decimalMark = (last == QLatin1Char('.') || last == QLatin1Char(','))
                                 && marks.count(last) == 1;
        if (decimalMark) {
            // "1.234" can mean 1234 or a number with three decimals. Where the field takes fewer
            // than three decimals it is refused rather than guessed; with three or more, or
            // without a limit, it is read as a fraction.
            if (marks.size() == 1 && groups.last().size() == 3 && decimals >= 0 && decimals < 3)
                return refusedValue(QStringLiteral("ist nicht eindeutig (Tausender oder Dezimalstellen?)"));
            fraction = groups.takeLast();
            marks.chop(1);
        }
        // What is left are thousands marks, all alike, in groups of three.
        for (const QChar mark : qAsConst(marks)) {
            // Apostrophes and the various blanks may be mixed with each other, but not with dots
            // or commas: "1'234 567" passes and "1.234'567" does not.
            if (mark != marks.at(0) && !(isThousandsMark(mark) && isThousandsMark(marks.at(0))))
                return refusedValue(QStringLiteral("ist kein Betrag"));
        }
        if (!marks.isEmpty()) {
            // With thousands marks the first group has one to three digits and each later one
            // exactly three, so "12'34" is refused. A number without such marks skips this and may
            // be of any length.
            if (groups.first().size() > 3)
                return refusedValue(QStringLiteral("ist kein Betrag (Tausendergruppen)"));
            for (int i = 1; i < groups.size(); ++i) {
                if (groups.at(i).size() != 3)
                    return refusedValue(QStringLiteral("ist kein Betrag (Tausendergruppen)"));
            }
        }
    }
    QString integer = groups.join(QString());
    // One zero is left standing, so "007" gives "7" and "0" stays "0".
    while (integer.size() > 1 && integer.startsWith(QLatin1Char('0')))
        integer.remove(0, 1);
    if (decimals >= 0) {
        // Surplus zeros carry no value and may go: with two decimals "1'200.500" gives 1200.50,
        // while "1'200.505" is refused because shortening it would change the amount.
        while (fraction.size() > decimals && fraction.endsWith(QLatin1Char('0')))
            fraction.chop(1);
        if (fraction.size() > decimals)
            return refusedValue(QStringLiteral("hat mehr als %1 Nachkommastellen").arg(decimals));
    }
    if (maxIntegerDigits > 0 && integer.size() > maxIntegerDigits)
        return refusedValue(QStringLiteral("hat mehr als %1 Stellen vor dem Punkt").arg(maxIntegerDigits));
    if (decimals > 0 && !fraction.isEmpty())
        fraction = fraction.leftJustified(decimals, QLatin1Char('0'));
    return readValue(fraction.isEmpty() ? integer : integer + QLatin1Char('.') + fraction);
}

// Accepts forms such as "8:15", "8.15 Uhr", "8h15" and "0815" and returns hh:mm, the form
// isStorableFormTime() asks for.
PastedValue readPastedTime(const QString &pasted)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{1,2})\\s*(?:[:.hH]\\s*(\\d{2})(?:\\s*:\\s*(\\d{2}))?|(\\d{2}))?\\s*(?:Uhr|h)?$"));
    const QString t = pasted.simplified();
    const QRegularExpressionMatch m = form.match(t);
    QString hour = m.captured(1);
    // The minutes are in group 2 when a mark precedes them and in group 4 when they follow the
    // hour directly. A failed match gives empty captures, so reading them before the test of
    // hasMatch() does no harm.
    QString minute = m.captured(2).isEmpty() ? m.captured(4) : m.captured(2);
    // "815" and "0815": the last two digits are the minutes.
    if (m.hasMatch() && minute.isEmpty() && m.captured(3).isEmpty()) {
        static const QRegularExpression digits(QStringLiteral("^(\\d{1,2})(\\d{2})$"));
        const QRegularExpressionMatch d = digits.match(t);
        if (d.hasMatch()) {
            hour = d.captured(1);
            minute = d.captured(2);
        }
    }
    // An hour alone, such as "8 Uhr", is refused and not completed to 08:00.
    if (!m.hasMatch() || minute.isEmpty())
        return refusedValue(QStringLiteral("ist keine Zeit (hh:mm)"));
    // Seconds of 00 lose nothing and are dropped; "8:15:30" is refused, since the field could not
    // hold all of it.
    if (!m.captured(3).isEmpty() && m.captured(3) != QLatin1String("00"))
        return refusedValue(QStringLiteral("hat Sekunden; das Feld nimmt Stunden und Minuten"));
    const int h = hour.toInt();
    const int min = minute.toInt();
    if (h > 23 || min > 59)
        return refusedValue(QStringLiteral("ist keine Zeit (hh:mm)"));
    return readValue(QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0')).arg(min, 2, 10, QLatin1Char('0')));
}

// For text made of digits, optionally with one decimal mark. Leading zeros stay, unlike in
// readPastedAmount(): "079 123 45 67" gives "0791234567".
PastedValue readPastedNumber(const QString &pasted, bool decimalMark, int maxDigits)
{
    QString t = pasted.trimmed();
    // Only blanks with a digit on both sides are taken out; a blank next to any other character
    // stays and makes the pattern fail.
    static const QRegularExpression blanksBetween(QStringLiteral("(?<=\\d)[\\s\\x{00A0}\\x{202F}]+(?=\\d)"));
    t.remove(blanksBetween);
    static const QRegularExpression number(QStringLiteral("^\\d+$"));
    static const QRegularExpression decimal(QStringLiteral("^\\d+(?:[.,]\\d+)?$"));
    if (!(decimalMark ? decimal : number).match(t).hasMatch())
        return refusedValue(decimalMark ? QStringLiteral("ist keine Zahl") : QStringLiteral("enthält nicht nur Ziffern"));
    // Both marks are accepted, but the result always carries a dot.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (maxDigits > 0 && t.size() > maxDigits)
        return refusedValue(QStringLiteral("hat mehr als %1 Stellen").arg(maxDigits));
    return readValue(t);
}

// Empty is storable. The hour needs two digits, so "08:15" passes and "8:15" does not.
bool isStorableFormTime(const QString &shown)
{
    static const QRegularExpression whole(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d$"));
    return shown.trimmed().isEmpty() || whole.match(shown.trimmed()).hasMatch();
}

// ---- container ------------------------------------------------------------------------------

const PInputLineRecord *PInputLinesData::record(int i) const
{
    // The range check for the accessors below: with null for a bad index they return their empty
    // values, so the -1 of lineOfKey() can be passed on without a test. The pointer leads into
    // m_lines and should not be kept while lines are added.
    if (i < 0 || i >= m_lines.size())
        return nullptr;
    return &m_lines.at(i);
}

// Adds the line and enters it in the lookup maps. The maps hold r.index while record() takes a
// position in m_lines, so the index of a line must be its position.
void PInputLinesData::append(const PInputLineRecord &r)
{
    m_lines.append(r);
    m_keyIndex.insert(r.key, r.index);
    m_widgetIndex.insert(r.widget, r.index);
    m_widgetLabel.insert(r.widget, r.label);
    // Only the first line of a group gets in here: it sets the group's first line, its number,
    // counted from 1, and its title row. A title row on a later line of the group is not entered.
    if (!r.group.isEmpty() && !m_groupFirstLine.contains(r.group)) {
        m_groupFirstLine.insert(r.group, r.number);
        ++m_groupCounter;
        m_groupNumber.insert(r.group, m_groupCounter);
        if (r.titleRow)
            m_groupTitleRow.insert(r.group, r.titleRow);
    }
}

// Renames the line appended last, so it belongs between its append() and the next one. Record and
// m_keyIndex change together, otherwise lineOfKey() would still find the line under its old key.
void PInputLinesData::setLineKey(const QString &key)
{
    if (m_lines.isEmpty())
        return;
    PInputLineRecord &r = m_lines.last();
    if (m_keyIndex.value(r.key, -1) == r.index)
        m_keyIndex.remove(r.key);
    r.key = key;
    m_keyIndex.insert(key, r.index);
}

int PInputLinesData::focusedLine() const
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return -1;
    for (const PInputLineRecord &r : m_lines) {
        // On folder and file lines the focus is in the inner line edit and not in the line's own
        // widget, so a plain comparison would miss them.
        if (r.kind == LineFolder || r.kind == LineFile) {
            if (textEditOf(r.widget) == focus)
                return r.index;
        } else if (r.widget == focus) {
            return r.index;
        }
    }
    return -1;
}

QString PInputLinesData::groupOfLine(int i) const
{
    const PInputLineRecord *r = record(i);
    return r ? r->group : QString();
}

QString PInputLinesData::keyOfLine(int i) const
{
    const PInputLineRecord *r = record(i);
    return r ? r->key : QString();
}

int PInputLinesData::kind(int i) const
{
    const PInputLineRecord *r = record(i);
    return r ? r->kind : -1;
}

QWidget *PInputLinesData::widget(int i) const
{
    const PInputLineRecord *r = record(i);
    return r ? r->widget : nullptr;
}

LabelField *PInputLinesData::label(int i) const
{
    const PInputLineRecord *r = record(i);
    return r ? r->label : nullptr;
}

QString PInputLinesData::labelText(int i) const
{
    const PInputLineRecord *r = record(i);
    return r && r->label ? r->label->text() : QString();
}

// Gives 0, the index of the first line, for a widget that is not in the map, whereas lineOfKey()
// gives -1 for an unknown key.
int PInputLinesData::lineOfWidget(QWidget *w) const
{
    return m_widgetIndex.value(w, 0);
}

LabelField *PInputLinesData::labelOfWidget(QWidget *w) const
{
    return m_widgetLabel.value(w, nullptr);
}

QString PInputLinesData::groupOfWidget(QWidget *w) const
{
    return m_widgetGroup.value(w);
}

int PInputLinesData::lineOfKey(const QString &key) const
{
    // The key asked for is trimmed, so a key stored with blanks around it would not be found.
    const QString k = key.trimmed();
    if (k.isEmpty())
        return -1;
    return m_keyIndex.value(k, -1);
}

int PInputLinesData::groupFirstLine(const QString &g) const
{
    return m_groupFirstLine.value(g, -1);
}

int PInputLinesData::groupLastLine(const QString &g) const
{
    return m_groupLastLine.value(g, 0);
}

int PInputLinesData::groupNumber(const QString &g) const
{
    return m_groupNumber.value(g, -1);
}

QWidget *PInputLinesData::groupTitleRow(const QString &g) const
{
    return m_groupTitleRow.value(g, nullptr);
}

QWidget *PInputLinesData::groupSpacer(const QString &g) const
{
    return m_groupSpacer.value(g, nullptr);
}

// A line that does not exist or has no text edit counts as read-only, a choice never does.
// setReadOnly() accordingly leaves choices alone.
bool PInputLinesData::isReadOnly(int i) const
{
    const PInputLineRecord *r = record(i);
    if (!r || !r->widget)
        return true;
    if (r->kind == LineChoice)
        return false;
    QLineEdit *edit = textEditOf(r->widget);
    return edit ? edit->isReadOnly() : true;
}

void PInputLinesData::setReadOnly(int i, bool readOnly)
{
    const PInputLineRecord *r = record(i);
    if (!r || r->kind == LineChoice)
        return;
    if (QLineEdit *edit = textEditOf(r->widget))
        edit->setReadOnly(readOnly);
}

void PInputLinesData::setLabelColor(int i, const QColor &color)
{
    LabelField *l = label(i);
    if (!l)
        return;
    QPalette p = l->palette();
    // Both colour groups are set so that the label keeps its colour when the window loses the
    // focus. The colour for disabled labels is not touched.
    p.setColor(QPalette::Active, QPalette::WindowText, color);
    p.setColor(QPalette::Inactive, QPalette::WindowText, color);
    l->setPalette(p);
}

QLineEdit *PInputLinesData::lineEdit(int i) const
{
    const PInputLineRecord *r = record(i);
    if (!r || !r->widget)
        return nullptr;
    // Choices are handled first because textEditOf() gives null for them; an editable box has a
    // line edit of its own.
    if (auto *combo = qobject_cast<QComboBox *>(r->widget))
        return combo->isEditable() ? combo->lineEdit() : nullptr;
    return textEditOf(r->widget);
}

QWidget *PInputLinesData::widgetByKey(const QString &key) const
{
    return widget(lineOfKey(key));
}

QLineEdit *PInputLinesData::lineEditByKey(const QString &key) const
{
    return lineEdit(lineOfKey(key));
}

bool PInputLinesData::isShown(int i) const
{
    QWidget *w = widget(i);
    if (!w)
        return false;
    // Hidden lines have a row box of height 0; before the first layout the widget may not have
    // its final size yet, so the row box decides.
    QWidget *row = w->parentWidget();
    if (row && (row->isHidden() || row->maximumHeight() < 2))
        return false;
    return true;
}

// Returns lineCount(), not -1, when no line qualifies, so the result has to be compared with
// lineCount() before use.
int PInputLinesData::firstShownEditableLine() const
{
    for (int i = 0; i < lineCount(); ++i) {
        if (isShown(i) && isEditable(i))
            return i;
    }
    return lineCount();
}

QWidget *PInputLinesData::focusFirstShownEditableLine() const
{
    if (m_lines.isEmpty())
        return nullptr;
    int i = firstShownEditableLine();
    // With no shown editable line the last one is taken, whatever its state. The early return for
    // an empty form keeps this index from becoming -1.
    if (i >= lineCount())
        i = lineCount() - 1;
    QWidget *w = widget(i);
    w->setFocus(Qt::OtherFocusReason);
    w->show();
    return w;
}

QWidget *PInputLinesData::focusLineAt(int i) const
{
    QWidget *w = widget(i);
    if (!w || !isShown(i))
        return nullptr;
    w->setFocus(Qt::OtherFocusReason);
    w->show();
    return w;
}

QWidget *PInputLinesData::focusLineByKey(const QString &key) const
{
    return focusLineAt(lineOfKey(key));
}

// Returns the position behind the unbroken run of lines of the group that starts at from. Lines of
// one group must therefore stand together; one placed further down is not reached. The position
// must not be negative, which the callers check first.
int PInputLinesData::groupEnd(const QString &g, int from) const
{
    int i = from;
    while (i < lineCount() && m_lines.at(i).group == g)
        ++i;
    return i;
}

// Counts hidden lines as well; the next method asks for shown ones only.
int PInputLinesData::firstEditableLineOfGroup(const QString &g) const
{
    const int first = groupFirstLine(g);
    if (first < 0)
        return -1;
    for (int i = first, end = groupEnd(g, first); i < end; ++i) {
        if (isEditable(i))
            return i;
    }
    return -1;
}

int PInputLinesData::firstShownEditableLineOfGroup(const QString &g) const
{
    const int first = groupFirstLine(g);
    if (first < 0)
        return -1;
    for (int i = first, end = groupEnd(g, first); i < end; ++i) {
        if (isEditable(i) && isShown(i))
            return i;
    }
    return -1;
}

// Starts at the group's first line but does not stop at its end: if the group has nothing to
// focus, a line of a later group gets the focus.
QWidget *PInputLinesData::focusFirstShownEditableFrom(const QString &g) const
{
    const int first = groupFirstLine(g);
    if (first < 0)
        return nullptr;
    for (int i = first; i < lineCount(); ++i) {
        if (isEditable(i) && isShown(i)) {
            QWidget *w = widget(i);
            w->setFocus(Qt::OtherFocusReason);
            return w;
        }
    }
    return nullptr;
}

// Searches upwards from the group's last line, through the group itself and then the ones before
// it. The line found only determines the group; the focus then goes to the first shown editable
// line of that group, not to the lowest one, which the search meets first.
QWidget *PInputLinesData::focusGroupOrPrevious(const QString &g) const
{
    const int first = groupFirstLine(g);
    if (first < 0)
        return nullptr;
    const int last = groupEnd(g, first) - 1;
    for (int i = last; i >= 0; --i) {
        if (isEditable(i) && isShown(i))
            return focusFirstShownEditableFrom(groupOfLine(i));
    }
    return nullptr;
}

QWidget *PInputLinesData::lastEditableWidget() const
{
    if (m_lines.isEmpty())
        return nullptr;
    for (int i = lineCount() - 1; i >= 0; --i) {
        if (isEditable(i))
            return widget(i);
    }
    // Without an editable line the first line's widget is returned; null comes back for an empty
    // form.
    return widget(0);
}

// ---- text access ----------------------------------------------------------------------------

void PInputLinesData::setText(int i, const QString &text, bool asIndex)
{
    const PInputLineRecord *r = record(i);
    if (!r || !r->widget)
        return;
    if (auto *combo = qobject_cast<QComboBox *>(r->widget)) {
        if (asIndex) {
            setStoredChoice(i, text, false);
            return;
        }
        // The kept item is found by its text too, so that restoring the shown texts (undo)
        // brings it back.
        const int found = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (found >= 0) {
            combo->setCurrentIndex(found);
            return;
        }
        bool ok = false;
        // A text that names no item is read as a position: "2" selects the third item. Since the
        // text search comes first, an item whose text is "2" wins. If neither fits, the selection
        // stays as it is.
        const int n = text.toInt(&ok);
        if (ok && n >= 0 && n < listedChoiceCount(combo))
            combo->setCurrentIndex(n);
        return;
    }
    // Date lines take stored and typed forms alike, so "19700101" is shown as 01.01.1970.
    // Unreadable text is set as given and is later found by firstImpossibleDate().
    QString value = text;
    if (r->kind == LineDate || r->kind == LineBirthDate)
        value = normaliseFormDate(text, r->kind == LineBirthDate, QDate::currentDate());
    // Waiting events are handled before the text is set, so other slots can run in the middle of a
    // series of setText() calls.
    QApplication::processEvents(QEventLoop::AllEvents, 1);
    if (QLineEdit *edit = textEditOf(r->widget))
        edit->setText(value);
}

QString PInputLinesData::text(int i, bool asIndex) const
{
    const PInputLineRecord *r = record(i);
    if (!r || !r->widget)
        return QString();
    if (auto *combo = qobject_cast<QComboBox *>(r->widget)) {
        const int current = combo->currentIndex();
        // A kept value goes back just as it was stored, so loading and saving a form does not
        // replace it by an item position. The test for current >= 0 is needed because an empty
        // selection and a missing kept item are both -1 and would otherwise match.
        if (asIndex && current >= 0 && current == keptChoiceItemOf(combo))
            return combo->itemData(current, kKeptChoiceRole).toString();
        return asIndex ? QString::number(current) : combo->currentText();
    }
    QLineEdit *edit = textEditOf(r->widget);
    QString t = edit ? edit->text() : QString();
    if (r->kind == LineDate || r->kind == LineBirthDate)
        t = storedFormDate(t, r->kind == LineBirthDate, QDate::currentDate());
    return t.isNull() ? QString(QLatin1String("")) : t;
}

// Returns the first line, in form order, whose shown text cannot be stored. Besides both kinds of
// date lines it also checks time lines; -1 means that none was found.
int PInputLinesData::firstImpossibleDate() const
{
    for (const PInputLineRecord &r : m_lines) {
        const QLineEdit *edit = textEditOf(r.widget);
        if (r.kind == LineTime && edit && !isStorableFormTime(edit->text()))
            return r.index;
        if (r.kind != LineDate && r.kind != LineBirthDate)
            continue;
        if (edit && !isStorableFormDate(edit->text(), r.kind == LineBirthDate, QDate::currentDate()))
            return r.index;
    }
    return -1;
}

int PInputLinesData::comboIndex(int i) const
{
    const PInputLineRecord *r = record(i);
    if (!r || r->kind != LineChoice)
        return -1;
    auto *combo = qobject_cast<QComboBox *>(r->widget);
    if (!combo)
        return -1;
    const int current = combo->currentIndex();
    // The kept item is none of the listed choices, so it is reported as -1, just like an empty
    // selection.
    return current == keptChoiceItemOf(combo) ? -1 : current;
}

// Selects the item a stored value stands for, by its text if asText is set and otherwise by its
// position. A value that fits no item is kept as an extra item instead of being lost. In a box of
// three items "1" selects the second, while "7" is added, selected and later returned by text() as
// "7".
void PInputLinesData::setStoredChoice(int i, const QString &value, bool asText)
{
    const PInputLineRecord *r = record(i);
    auto *combo = r ? qobject_cast<QComboBox *>(r->widget) : nullptr;
    if (!combo)
        return;
    const int listed = listedChoiceCount(combo);
    if (asText) {
        const int found = combo->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // The search can also hit a kept item from an earlier call, which sits at position listed.
        // It does not count as a match; the value then goes through the steps below.
        if (found >= 0 && found < listed) {
            selectListedChoice(combo, found);
            return;
        }
    }
    const QString number = asText ? value : value.trimmed();
    // An empty value selects the first item.
    if (number.isEmpty()) {
        selectListedChoice(combo, 0);
        return;
    }
    bool ok = false;
    const int n = number.toInt(&ok);
    if (ok && n >= 0 && n < listed)
        selectListedChoice(combo, n);
    else
        keepChoiceValue(combo, value);
}

// Takes the kept item out without choosing another; if it was selected, the box updates its
// current index itself.
void PInputLinesData::dropKeptChoice(int i)
{
    const PInputLineRecord *r = record(i);
    if (auto *combo = r ? qobject_cast<QComboBox *>(r->widget) : nullptr)
        removeKeptChoiceItem(combo);
}
