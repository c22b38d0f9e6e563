// The patient list windows' modes: captions, column titles and the query of each mode.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace PatientList {

enum class Mode { All, Treat, Out, Tel, Unknown };

// "all", "treat", "out", "tel" (exact case); anything else is Unknown.
Mode modeFromWord(const QString &word);

struct Texts {
    QString windowCaption; // empty for Unknown
    QString listCaption;
    QString emptyText; // the notice when no row is found
};
Texts texts(Mode mode, const QString &phone);

// The three captions of the modes all, treat and out, in this order.
QStringList fixedWindowCaptions();

// The ten column titles, trailing blanks included.
QStringList columnTitles();

// The LIKE pattern of an entered phone number: "%" and, per character, the character and "%"
// (0441 gives %0%4%4%1%). "%", "_" and "\" typed by the user match themselves: they are escaped
// with "\" (the queries say ESCAPE '\').
QString phonePattern(const QString &entry);

struct Query {
    QString sql; // empty for Unknown
    QVariantList params;
};
// The select of the mode, values bound (the phone pattern six times).
Query query(Mode mode, const QString &phone);

} // namespace PatientList
