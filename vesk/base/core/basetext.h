// Small conversions the practice program uses everywhere: date display, Qt 3 alignment flags and
// HTML for other programs.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <Qt>

// Dates are stored "yyyyMMdd" (database columns, file names, exchange files) and shown
// "dd.MM.yyyy" (grids, dialogs, messages). Both conversions work by position, so that each gives
// back what the other took; neither checks the calendar: storedDay() does.

// "dd.MM.yyyy"; "" for an invalid date.
QString dateText(const QDate &date);

// An 8-character yyyyMMdd text as dd.MM.yyyy; any other text comes back unchanged.
QString dateToDisplay(const QString &text);

// A 10-character dd.MM.yyyy text as yyyyMMdd: characters 7-10, 4-5 and 1-2, when the third and
// sixth are separators (not digits: "01.03.2024" and "01/03/2024" alike); any other text, a
// short form such as "1.3.2024", yyyyMMdd and ISO "2024-03-01" too, comes back unchanged.
QString dateToStored(const QString &text);

// The day a stored date stands for: eight ASCII digits yyyyMMdd of a real calendar day; an
// invalid date for any other text.
QDate storedDay(const QString &text);

// True when the text is a stored date of a real calendar day (storedDay() is valid).
bool isStoredDate(const QString &text);

// Stored and passed alignment numbers are Qt 3 flags: 1 left, 2 right, 4 horizontal centre,
// 8 justify, 16 top, 32 bottom, 64 vertical centre (68 centred, 65 left + vertical centre).
Qt::Alignment alignFromQt3(int qt3Flags);

// An HTML page as bytes for a file another program opens (Word, Excel): every character beyond
// ASCII as a numeric character reference ("ř" as "&#345;"), so that each letter reads the same
// whatever code page the program takes the file to be in.
QByteArray htmlAsciiBytes(const QString &html);
