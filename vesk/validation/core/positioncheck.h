// The practice program's own rule check of recorded service positions.
#pragma once

#include "serviceposition.h"

#include <QList>
#include <QString>
#include <QStringList>

class PSQLiteDatabase;

// Checks service positions (one case, one metatariff or one invoice) against the tariff
// catalogues and returns an HTML report: one entry per row that breaks a rule, each a header
// ("<hr><b>Zeile n: ...") followed by "FEHLER:" and "HINWEIS:" lines ending in "<br>". An empty
// result means nothing was found.
//
// positions is sorted in place (ServicePosition order); the elements themselves stay unchanged.
// sex: "w"/"f"/"m" or words beginning with them, or "1" (female) / "2" (male); anything else is
// unknown. birthDate: dd.MM.yyyy or yyyyMMdd, empty or invalid for unknown. The age rules are
// checked at each position's date of service. tarmedDb and tariffsDb may be open databases the
// caller keeps; when null the check opens tariffs/tarmed_KVG.db (tarmed_UVG.db for a case under
// UVG, IVG or MVG) and tariffs/tariffs.db itself and closes them again. reportOwnTariffs adds
// every own-tariff ("Talt") row to the report. When a database is missing or does not open the
// report is a single entry holding the error text.
QStringList validatePositions(QList<ServicePosition> &positions, const QString &language,
                              const QString &sex, const QString &birthDate,
                              PSQLiteDatabase *tarmedDb, PSQLiteDatabase *tariffsDb,
                              bool reportOwnTariffs);

// The TARMED supplements ("Z" positions of the catalogue of the first position's case) among
// positions whose reference position is billed on no row of the same date and session, as the
// rule check judges them: indexes into positions, in their order. Empty when the catalogue is
// not there (the pricing of the rows already needs it).
QList<int> supplementsWithoutReference(const QList<ServicePosition> &positions);
// The sentence that refuses a run over such supplements, each named ("00.0020 vom 10.01.2024");
// "" for none.
QString supplementsWithoutReferenceText(const QList<ServicePosition> &positions);
// The same message for the rows supplementsWithoutReference already gave.
QString supplementsWithoutReferenceText(const QList<ServicePosition> &positions, const QList<int> &alone);

// The sex as the check uses it: "1" female, "2" male, "" unknown.
QString normalizedPatientSex(const QString &sex);
// A birth date as yyyyMMdd; "" when it is not a valid calendar date.
QString normalizedBirthDate(const QString &birthDate);
