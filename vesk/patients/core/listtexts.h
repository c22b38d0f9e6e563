// The text and HTML forms in which the list exports write a list, and the addresses of the web
// phone-directory searches.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace ListTexts {

// What an export sees of a list: its caption, the titles of the visible data columns and, per
// visible row, the texts of those columns as shown.
struct Snapshot {
    QString caption;
    QStringList titles;
    QList<QStringList> rows;
};

// caption + " vom " + date "d. MMMM yyyy" (German month names).
QString titleLine(const QString &caption, const QDate &today);

// Title line, an empty line, the titles and the rows, values followed by TAB; every line is cut
// of trailing white space, so a row of empty cells disappears; every line ends with LF. Line
// breaks and tabs inside a text become blanks, so that a cell never splits its row.
QString text(const Snapshot &list, const QDate &today);

// One HTML line without line breaks: title paragraph, a bordered table with grey titles and rows
// alternating white and light grey. Texts are HTML-escaped so that a "<" in a cell stays text;
// characters past Latin-1 become numeric references ("&#345;" for "ř"), so the Latin-1 file for
// Word keeps them.
QString html(const Snapshot &list, const QDate &today);

// The bytes of the text form for Excel: UTF-16 (little endian) behind its byte-order mark, which
// Excel reads as Unicode text, so that every name goes out ("Petrović", "Yılmaz").
QByteArray excelBytes(const QString &text);

// The path and query of the web phone directory for a person: "/de/q?what=" + first name + "+"
// + name, then "&where=" + the postal code (or the place) when one of them is longer than one
// character. Texts go in as they are.
QString personSearch(const QString &firstName, const QString &name, const QString &postalCode,
                     const QString &place);
// "/de/q?where=" + the postal code (or place) when longer than one character, then "+" + street
// when the street is longer than three characters.
QString placeSearch(const QString &postalCode, const QString &place, const QString &street);

} // namespace ListTexts
