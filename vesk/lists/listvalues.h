// Conversions between stored and shown cell values of the lists, and the sort keys of columns.
#pragma once

#include <QDate>
#include <QString>

namespace ListValues {

// Sort kinds of a list column, as callers pass them to setColSortType.
enum SortType { SortText = 0, SortNumber = 1, SortDate = 2, SortBirthday = 3 };

inline bool isDateType(int sortType)
{
    return sortType == SortDate || sortType == SortBirthday;
}

// A stored date "yyyyMMdd" (8 characters, no ".") as shown: "dd.MM.yyyy". Other text unchanged.
QString shownDate(const QString &value);

// A shown date "d.M.yyyy" (day and month with or without leading zero; a two-digit year gets
// its century by ShortYear::fullYear) as stored: "yyyyMMdd". Text without two points, and a day that does not
// exist ("31.02.2024", "29.02.2023"), comes back unchanged.
QString storedDate(const QString &shown, const QDate &today = QDate::currentDate());

// The digits of a shown date reordered to "yyyyMMdd", so dates compare as texts; text that is no
// date (also an empty cell) is its own key and so sorts apart from the dates.
QString dateSortKey(const QString &text);

// An amount or count as a number: blanks and the thousands mark "'" are ignored, a decimal
// comma counts as a point. ok is false for empty text and for text that is no number.
double numberValue(const QString &text, bool *ok);

} // namespace ListValues
