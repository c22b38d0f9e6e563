// The tables and lists copied out of the Sumex tariff components: MIGEL (with the chapter title
// files), LABOR and PHYSIO of tariffs/tariffs.db with their text lists, and the tax-point value
// lists of every law and canton. The lists named "c:/..." are written below driveCPath().
#pragma once

#include <QString>
#include <QStringList>

class PSQLiteDatabase;

// Tax points with "." as decimal point and at least two decimals: "12" -> "12.00",
// "1,5" -> "1.50", "12." -> "12.00"; longer decimals stay; no points ("") stay empty.
QString tariffTaxPoints(const QString &value);

// Whether points as tariffTaxPoints leaves them are a number (digits, a point, digits) or empty
// (a position without points); a component position with other points is refused.
bool tariffTaxPointsAreValid(const QString &points);

// The first ten reference dates of the MiGeL builder, newest first ("yyyy-MM-dd").
QStringList migelReferenceDates();

// MIGEL rebuilt from the MiGeL component and the chapter title files
// driveCPath("migel_titel_" + L + ".txt") for L = D, F, I, in one transaction. Every period the
// component delivers for an item is a row of its own (VALID_FROM, VALID_TO), found by passes at
// today, the reference dates, the quarters since and the days next to each period found; an item
// outside the titles refuses the run. The text lists
// driveCPath("migel_" + L + ".txt") are written under temporary names before the commit and put
// in place after it. Names, codes and units are put on one line. False with a German reason
// (component missing, no search object, a title file missing, empty or unreadable, a list that
// cannot be written, a failed statement): the table and the lists then stay as they were.
// False also when the table is written but a list could not be put in place or holds "?" for
// characters outside the 8-bit code page: the reason names each by file and line.
bool buildMigelTable(PSQLiteDatabase &db, QString *error = nullptr);

// LABOR (open-ended rows replaced, ended rows kept, each row once) or PHYSIO (rebuilt) from the
// laboratory or physiotherapy component, three languages, in one transaction, with the text
// lists driveCPath("labList_" + L + ".txt") (new list before the previous one) or
// driveCPath("physioList_" + L + ".txt") written as the MiGeL lists. False with a German
// reason, as buildMigelTable.
bool buildLaborTable(PSQLiteDatabase &db, QString *error = nullptr);
bool buildPhysioTable(PSQLiteDatabase &db, QString *error = nullptr);

// The tax-point values of the 5 laws x 31 cantons from the laboratory, physiotherapy or
// TarmedTPV component into driveCPath("tpwList_labor.txt"), ("tpwList_physio.txt") or
// ("tpwList.txt"). *documentation gets the TarmedTPV component's description. False with a
// German reason when the component is missing, does not open or the list cannot be written, or
// when the list holds "?" for characters outside the 8-bit code page (named by line).
enum class TaxPointSource { Labor, Physio, Tarmed };
bool writeTaxPointList(TaxPointSource source, QString *error = nullptr,
                       QString *documentation = nullptr);

// The cantons and laws in the order they are asked ("enCantonUndefined", "enAG", ...).
QStringList taxPointCantons();
QStringList taxPointLaws();
