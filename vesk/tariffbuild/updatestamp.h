// The update stamps of the tariff and partner databases (UPDATE_TARIFFS_VESK,
// UPDATE_MEDIDATA_VESK).
#pragma once

#include <QDateTime>
#include <QString>

class PSQLiteDatabase;

// Fourteen digits: the local date as yyyyMMdd, then the time as hhmmss (hours 00 to 23), so a
// later build always has the greater number.
QString updateStampText(const QDateTime &when = QDateTime::currentDateTime());

// Rebuilds the stamp table (UPDATE_TARIFFS_VESK or UPDATE_MEDIDATA_VESK) with the one row
// stamp. False with the database's error text in *error when a statement fails.
bool writeUpdateStamp(PSQLiteDatabase &db, const QString &table, const QString &stamp,
                      QString *error = nullptr);

// The stamp stored in the table, stripped; "" when the table is missing or has no row (the
// file then counts as having no stamp).
QString readUpdateStamp(PSQLiteDatabase &db, const QString &table);

// Whether stamp a is later than stamp b, both read as whole numbers. A stamp that does not
// read as a number counts as missing, and any stamp is later than a missing one.
bool isLaterStamp(const QString &a, const QString &b);
