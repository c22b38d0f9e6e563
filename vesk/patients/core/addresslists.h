// The address, referrer and birthday lists of the patient table: titles, queries, the rows as the
// lists show them, and the referrer record copied to the clipboard.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class PSQLiteDatabase;

namespace AddressLists {

enum class Content { Therapy, All, Leave, Referrer };

// The twelve column titles of a content, trailing blanks included.
QStringList titles(Content content);
// The select of a content (no values to bind).
QString query(Content content);
// The list rows of a query result: a patient row is left out when the next row has the same
// patient number (its last value), so each patient appears once with the data of its highest
// case; a referrer row when the next has the same GLN and patient text. Patient rows lose the
// number.
QList<QStringList> listRows(Content content, const QList<QStringList> &result);
// query() run and listRows() applied; empty on failure.
QList<QStringList> load(PSQLiteDatabase &db, Content content);

// The five birthday-list titles.
QStringList birthdayTitles();
// "SELECT geb,name,gname,vorname ..." of the patients in treatment.
QString birthdayQuery();
// One birthday row [days, birth date or "?", age, name, first name] of [geb, name, gname, vorname].
QStringList birthdayRow(const QStringList &stored, const QDate &today);

// The 21 referrer fields of the case with this GLN and ZSR, joined by LF; "" when none.
QString referrerRecord(PSQLiteDatabase &db, const QString &gln, const QString &zsr);

} // namespace AddressLists
