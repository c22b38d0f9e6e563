// The line model of an input form: one record per input line and the container that finds lines
// by index, key, widget and group.
#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

class QDate;
class QLineEdit;
class QWidget;
class LabelField;

// Kind codes of form lines; 0 is a title, all others are input lines.
enum PInputLineKind {
    LineTitle = 0,
    LineText = 1,
    LineNumber = 2,
    LinePrice = 3,
    LineDate = 4,
    LineBirthDate = 5,
    LineTime = 6,
    LineFolder = 7,
    LineFile = 8,
    LineChoice = 9
};

// One input line of a form. Titles are not records; they only set group and title row.
struct PInputLineRecord
{
    QString group;             // title above the line, empty before the first title
    int number = -1;           // 0-based index among the input lines
    LabelField *label = nullptr;
    QWidget *widget = nullptr; // the input widget (object name "Input_...")
    QWidget *titleRow = nullptr; // row box of the group's title, null before the first title
    int kind = -1;
    int index = -1;            // same as number: position in the container
    QString key;               // usually the table column
};

// The container of a form's input lines. It owns no widget; the widgets belong to their rows.
// Every index outside 0 .. lineCount() - 1 gives an empty or null result.
class PInputLinesData
{
public:
    int lineCount() const { return m_lines.size(); }
    int groupCounter() const { return m_groupCounter; }
    const QList<PInputLineRecord> &lines() const { return m_lines; }
    const PInputLineRecord *record(int i) const;

    void append(const PInputLineRecord &record);
    // Renames the key of the last line; nothing without lines.
    void setLineKey(const QString &key);

    int focusedLine() const;
    QString groupOfLine(int i) const;
    QString groupOfFirstLine() const { return groupOfLine(0); }
    QString groupOfLastLine() const { return groupOfLine(lineCount() - 1); }
    QString keyOfLine(int i) const;
    int kind(int i) const;
    QWidget *widget(int i) const;
    LabelField *label(int i) const;
    QString labelText(int i) const;
    int lineOfWidget(QWidget *w) const;         // 0 for an unknown widget
    LabelField *labelOfWidget(QWidget *w) const;
    QString groupOfWidget(QWidget *w) const;
    // The first date or time line whose text cannot be stored (isStorableFormDate,
    // isStorableFormTime), -1 when none.
    int firstImpossibleDate() const;
    int lineOfKey(const QString &key) const;    // -1 for a blank or unknown key (stripped)

    int groupFirstLine(const QString &g) const; // -1 when unknown
    int groupLastLine(const QString &g) const;  // 0 when not recorded (the last group)
    int groupNumber(const QString &g) const;    // -1 when unknown
    QWidget *groupTitleRow(const QString &g) const;
    QWidget *groupSpacer(const QString &g) const;
    bool hasGroup(const QString &g) const { return m_groupFirstLine.contains(g); }

    bool isChoice(int i) const { return kind(i) == LineChoice; }
    bool isDate(int i) const { return kind(i) == LineDate || kind(i) == LineBirthDate; }
    bool isReadOnly(int i) const;
    void setReadOnly(int i, bool readOnly);
    void setLabelColor(int i, const QColor &color);

    // The editable part: the line edit of a choice (null when not editable), the inner line
    // edit of a folder or file line, the widget itself otherwise.
    QLineEdit *lineEdit(int i) const;
    QWidget *widgetByKey(const QString &key) const;
    QLineEdit *lineEditByKey(const QString &key) const;

    // A line counts as shown when its widget is more than one pixel high, as editable when it
    // is a choice or not read-only.
    bool isShown(int i) const;
    bool isEditable(int i) const { return isChoice(i) || !isReadOnly(i); }
    int firstShownEditableLine() const;
    QWidget *focusFirstShownEditableLine() const;
    QWidget *focusLineAt(int i) const;
    QWidget *focusLineByKey(const QString &key) const;
    int firstEditableLineOfGroup(const QString &g) const;
    int firstShownEditableLineOfGroup(const QString &g) const;
    QWidget *focusFirstShownEditableFrom(const QString &g) const;
    QWidget *focusGroupOrPrevious(const QString &g) const;
    QWidget *lastEditableWidget() const;

    // Text access with the conversions of the stored form (dates yyyyMMdd, choices by item).
    // With asIndex a choice takes the stored value through setStoredChoice.
    void setText(int i, const QString &text, bool asIndex = false);
    QString text(int i, bool asIndex = false) const;
    // The current item of a choice; -1 while the kept value (below) is current.
    int comboIndex(int i) const;

    // Sets choice line i to a value as a table stores it: an item number, or with asText an
    // item text (a number in range still selects that item). An empty value gives the first
    // item. A value that names no item is kept: it becomes an extra last item showing the value
    // itself, and text() gives it back unchanged while that item is current, so that saving a
    // record does not change a value the user did not touch. The kept item stays offered while
    // the user picks other items; it goes when the line is set here to a value it lists, or
    // cleared.
    void setStoredChoice(int i, const QString &value, bool asText);
    // Removes the kept item of choice line i; the current item is then undefined.
    void dropKeptChoice(int i);

    // Bookkeeping written while the form builds its rows.
    void recordWidgetGroup(QWidget *w, const QString &group) { m_widgetGroup.insert(w, group); }
    void recordGroupSpacer(const QString &g, QWidget *spacer) { m_groupSpacer.insert(g, spacer); }
    void recordGroupLastLine(const QString &g, int line) { m_groupLastLine.insert(g, line); }

private:
    int groupEnd(const QString &g, int from) const;

    QList<PInputLineRecord> m_lines;
    int m_groupCounter = -1;
    QHash<QString, int> m_groupFirstLine;
    QHash<QString, int> m_groupLastLine;
    QHash<QString, int> m_groupNumber;
    QHash<QString, QWidget *> m_groupSpacer;
    QHash<QString, QWidget *> m_groupTitleRow;
    QHash<QWidget *, QString> m_widgetGroup;
    QHash<QString, int> m_keyIndex;
    QHash<QWidget *, int> m_widgetIndex;
    QHash<QWidget *, LabelField *> m_widgetLabel;
};

// The full year of a date line's short year: ShortYear::fullYear, the one rule for typed and
// pasted dates alike (the service grid's date cells read it too).
int formFullYear(int shortYear, int month, int day, bool birthDate, const QDate &today);

// Completes a date text as the form sets it into a date line (yyyyMMdd, ddMM, d.M.yy ...) and
// returns it as dd.MM.yyyy; a text that gives no valid date comes back as it is (empty only for
// ".", ".." and up to three digits), so that the save refuses it instead of erasing the stored
// date. A short year is completed by formFullYear(), day and month alone take the current year
// (the previous one when the day is still to come). `today` fixes the current year.
QString normaliseFormDate(const QString &text, bool birthDate, const QDate &today);

// The stored form of a date line's text: dd.MM.yyyy (also d.M.yyyy, and dd.MM.yy with the year
// of formFullYear()) becomes yyyyMMdd; everything else comes back as shown.
QString storedFormDate(const QString &shown, bool birthDate, const QDate &today);

// The first year a date line takes: its dates are those of living people and their treatments.
constexpr int kFirstFormYear = 1753;

// Whether a date completed from seven digits (ddMMyyy, the year's first digit taken from today)
// is meant: not beyond a year ahead, and for a birth date not after today. "1.5.197" completed
// to 2197 is a slipped digit.
bool isPlausibleSevenDigitDate(const QDate &date, bool birthDate, const QDate &today);

// Whether a date line's text can be stored: empty, or a date that exists (dd.MM.yyyy, d.M.yyyy,
// and dd.MM.yy) from kFirstFormYear on. "31.02.1970", "1.13.2020", "12345678", "1.1.1070" cannot.
bool isStorableFormDate(const QString &shown, bool birthDate, const QDate &today);

// What a paste reader made of a pasted text: the text the line shows, or why it was refused.
struct PastedValue
{
    bool ok = false;
    QString text;   // the line's own form of the value
    QString reason; // German, for the notice naming the field
};

// The one reader of an amount pasted into a price line. It reads the amount as written in price
// lists, statements and spreadsheets: "1234.50", "1234,50", "1'234.50", "1.234,50", "1,234.50",
// "1 234,50", with "CHF"/"Fr." around it. The last "." or "," before the decimals is the decimal
// mark, the others are thousands marks in groups of three. Refused, never cut: a negative amount,
// more decimals than the line takes (zeros beyond them are dropped), more digits before the point
// than `maxIntegerDigits` (0: no limit), and "1.234" or "1,234" on a line with two decimals, which
// is one thousand or one point something. `decimals` below 0 takes any number of decimals.
PastedValue readPastedAmount(const QString &text, int decimals, int maxIntegerDigits);

// The one reader of a time pasted into a time line: "8:15", "08:15", "8.15", "0815", "815",
// "8h15", "08:15:00" give "08:15"; anything else (an hour above 23, seconds that are not zero) is
// refused.
PastedValue readPastedTime(const QString &text);

// The one reader of a number pasted into a number line: digits, blanks between them dropped, and
// with `decimalMark` one "." or ",". Refused: any other character (a "-" never counts down), and
// more than `maxDigits` characters (0: no limit).
PastedValue readPastedNumber(const QString &text, bool decimalMark, int maxDigits);

// Whether a time line's text can be stored: empty or a whole "hh:mm".
bool isStorableFormTime(const QString &shown);
