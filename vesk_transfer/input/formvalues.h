// The value rules of the input forms, apart from any widget: date completion, date texts, price
// format and the relative paths of the file and folder choosers.
#pragma once

#include <QDate>
#include <QString>

namespace P5 {
namespace FormValues {

// Field kinds a date editor knows.
enum { DateKind = 3, BirthKind = 4 };

// "dd.MM.yyyy"; "" for an invalid date.
QString plainDateText(const QDate &date);

// Completes a typed date into "dd.MM.yyyy", today being the given date: a day alone takes
// today's month and year, day and month take today's year, two-digit years take today's century
// unless that lies more than a year ahead or, for a birth date (kind 4), the person would be at
// most 99 years old with the century before. Empty input, "0", "." and a two-digit day beyond
// the length of today's month give ""; digits that form no valid date come back without their
// points (31.02.2024 gives 31022024), and so do slips: seven digits completed beyond a year
// ahead or, for a birth date, after today ("1.5.197"), and years before 1753.
QString normalizeDate(QString text, int kind, const QDate &today);

// "05. März 2024  (Dienstag)": the long form the date editor shows as its tool tip.
QString dateToolTip(const QDate &date);
// "Dienstag, den 05. März 2024": the text of the date tip under the editor.
QString dateTipText(const QDate &date);

// The number in fixed notation with that many decimals, "." as the point and no grouping
// (decimals -1: six). An empty text stays empty. A text that is not a number gives "0" in that
// format and sets *ok false, so callers can keep the typed text and say so.
QString formatPrice(const QString &text, int decimals, bool *ok = nullptr);

// A price as the form takes it: ASCII digits with at most one "." and a "-" only in front,
// at least one digit (12, -3, .5, 7.555). Exponents ("1e3"), grouping ("1'000"), "inf" and the
// like are no price. Surrounding blanks are allowed.
bool isPriceText(const QString &text);

// A stored date line value as the form writes it: "" or a valid date "dd.MM.yyyy".
bool isDateText(const QString &text);

// What the relative file and folder choosers write for a chosen path, seen from the folder
// current (both "/"-separated, absolute). relative is false when the path could not be made
// relative (another drive, a side branch): then text is the path as chosen.
struct RelativeChoice
{
    QString text;
    bool relative = false;
};
RelativeChoice relativeChoice(const QString &currentFolder, const QString &chosenPath, bool isFile);

} // namespace FormValues
} // namespace P5
