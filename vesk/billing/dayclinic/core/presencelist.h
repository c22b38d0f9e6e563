// The presence list file of a day-clinic grid (Praesenzlisten_TK): tab-separated text, line 1
// the column titles, line 2 the grid's row 0, then one line per patient row; every value is
// followed by one tab and every line ends with CR LF.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace DayClinic {

// The text of a grid: all its columns and rows, whatever the grid shows. A tab, line feed,
// carriage return or backslash inside a value is written as "\t", "\n", "\r" or "\\", so that
// every line keeps one field per column; other values are written as they are.
QString presenceListText(const QStringList &titles, const QList<QStringList> &rows);

// The file's bytes: in the local 8-bit encoding, or as UTF-8 with a byte order mark when that
// encoding cannot hold every character of the text.
QByteArray presenceListBytes(const QString &text);
QString presenceListFromBytes(const QByteArray &bytes);

struct PresenceRows
{
    QList<QStringList> rows; // the patient rows, one value per grid column
    QString error;           // German, "" when the list could be read
};

// The patient rows of a presence list for a grid with the given titles. A value lands in the
// grid column of its title (a list written with columns left out still fits); the second line
// is the grid's row 0 unless it carries a patient number. A line with another number of fields
// than the titles, or a title the grid does not have, makes the list unreadable.
PresenceRows readPresenceList(const QString &text, const QStringList &titles);

} // namespace DayClinic
