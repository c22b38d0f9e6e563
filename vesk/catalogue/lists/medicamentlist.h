// The medicament list of the catalogue browser: months, chapters (medi_list/medi_kapitel.txt),
// the query by chapter and its load from tariffs/tariffs.db.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class PSQLiteDatabase;

// The chosen medicament chapter: one of the five fixed entries or a chapter key. Initially
// "Alle Medikamente"; stored in [Medikamente] MediKapitel of vesk.ini when it changes.
extern QString mediKapitel;

// The five entries every chapter choice begins with.
QStringList fixedMedicamentChapters();

struct MedicamentChapter
{
    QString key;  // "01.", "01.02." or "01.02.03."
    QString text;
};
// medi_list/medi_kapitel.txt of the program folder (8-bit Windows text): the first line is a
// header; each further line is key, TAB, text (more fields ignored, fewer lines skipped). A
// missing file gives no chapters.
QList<MedicamentChapter> readMedicamentChapters();

// A yyyyMMdd date as the month choice shows it: "yyyy  MMM" with German month abbreviations.
QString medicamentMonthText(const QString &yyyyMMdd);
// A month text back as the first day of the month, yyyyMM01 ("" for a text that is no month).
QString medicamentMonthDate(const QString &monthText);
// The distinct months of the official medicaments (DAT_VON), oldest first.
QStringList medicamentMonths(PSQLiteDatabase &tariffs);

// The key by which a numbered chapter selects GRUPPE (LIKE key%): 01.02.00. gives 01.02.
QString medicamentGroupKey(const QString &chapterText);
// The heading over the medicament list for the month and chapter texts of the two choices.
QString medicamentHeading(const QString &monthText, const QString &chapterText);

// One statement of the medicament list, its values bound.
struct MedicamentQuery
{
    QString sql;
    QVariantList params;
};
// The statements for the chapter text at the date yyyyMMdd. sortColumn: the table has SORT_ID.
// For the "verrechnet" entries billedNumbers are the medicament numbers billed before: numbers of
// 8 characters are Swissmedic numbers, others pharmacodes. They go into IN lists, several
// statements when there are many, so that any number of billed positions loads.
QList<MedicamentQuery> medicamentQueries(const QString &chapterText, const QString &date,
                                         bool sortColumn, const QStringList &billedNumbers = {});

// The result of loading the medicament list.
struct MedicamentLoad
{
    enum Status { Loaded, NoDatabase, NotOpened, NoneBilled, QueryFailed };
    Status status = Loaded;
    QList<QStringList> rows; // BEZ_D, SUBSTANZ, PREIS, SM_NR, GENER, SELBST, LIMI, PHARMACODE[, sort key]
    bool keySorted = false;  // column 0 sorts by the row's key ("Eigene" and billed entries)
    QString date;            // the date used, yyyyMMdd
};
// Loads the medicament rows for the chapter and month texts (an empty month means today, clamped
// to the dates of the table). The billed entries read the practice database: the medicaments of
// the case (patientNr, caseNr) or those billed in the last year before today.
MedicamentLoad loadMedicaments(const QString &chapterText, const QString &monthText,
                               const QString &patientNr, const QString &caseNr, const QDate &today);
