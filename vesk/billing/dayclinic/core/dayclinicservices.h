// The grid rows of the day clinic read from the patient cases and their services, and the flat
// rates written back as unbilled services.
#pragma once

#include "dayclinicperiod.h"
#include "recorddeletions.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class PSQLiteDatabase;

namespace DayClinic {

struct GridRow
{
    QString patient, caseNumber, name, firstName, birth; // name: the case's name or guardian name
    // "Arzt": flat rates with specialist medical therapy. Read from the days (loadRows); a
    // save gives it to the days the user marks or changes (see save).
    bool doctor = false;
    QList<bool> halfDays; // two per weekday of the period: "V", "N"
    // One per weekday: the day has a billed flat rate. Its half days show what was billed, and
    // saving never changes the day.
    QList<bool> billedDays;
};

struct FlatRate
{
    QString code, text, price;
};
// The flat rate of an attended weekday.
FlatRate flatRate(bool fullDay, bool doctor);
// Whether a service code is one of the four flat rates.
bool isFlatRate(const QString &code);

// One row per patient case without exit date, by name and first name: "Arzt" from the latest
// flat rate by date up to the period's last day (so the period's own days first), billed on an
// invoice that counts in the last six months or unbilled in the last month (of two on one day
// the unbilled one; the order the rows were stored in and other services do not decide it);
// the half days from the unbilled flat rates on the period's weekdays ("Ganztags" marks both),
// and on the days with a billed flat rate from that one.
QList<GridRow> loadRows(PSQLiteDatabase *db, const Period &period);

// The grid as read: its rows and the mark of the record of deletions taken before they were
// read, so that a case deleted since (and its number given to another patient) is known.
struct Loaded
{
    QList<GridRow> rows;
    RecordDeletions::Stamp deletions;
    // The unbilled flat rates stored on the period's weekdays as read, by flatRateKey: every
    // column of each row (storedCaseRows' form), sorted. A day without flat rates has no entry.
    QHash<QString, QStringList> flatRates;
};
// The key of a case's day (yyyyMMdd) in Loaded::flatRates.
QString flatRateKey(const QString &patient, const QString &caseNumber, const QString &day);
// The unbilled flat rates of the case stored on the day (yyyyMMdd), every column of each row
// joined as storedCaseRows joins them, sorted; empty when there is none or the read failed
// (db->lastError() then says why).
QStringList storedFlatRates(PSQLiteDatabase *db, const QString &patient, const QString &caseNumber,
                            const QString &day);
Loaded load(PSQLiteDatabase *db, const Period &period);

// The patient rows of a presence list (grid columns: patient, case, name, first name, birth
// date, ...) whose case is still the patient the list names, and those refused: a case deleted
// or now another patient's. The list names its patient by name, first name and birth date as the
// grid showed them; a case still names that patient when the birth dates agree (or one is empty)
// and the name or the first name does (with a birth date missing: both), so a name corrected
// since is no other patient. refused: "Name Vorname (Patient p, Fall f): why", German.
struct ListedCases
{
    QList<QStringList> rows;
    QStringList refused;
    QString error; // the cases could not be read: nothing is taken
};
ListedCases casesOfList(PSQLiteDatabase *db, const QList<QStringList> &rows);

// A day's marks as they are stored and read back: a flat rate for a half day reads as "V", so a
// day ticked "N" only is the same day as one ticked "V" only. first/second: "V", "N".
QPair<bool, bool> storedMarks(bool first, bool second);

struct SaveResult
{
    bool ok = false;
    int positions = 0;
    int fullDays = 0;
    int billedKept = 0; // days marked otherwise than billed, left as billed
    // Those days, each "Name Vorname (Patient p, Fall f) am dd.MM.yyyy", for the report.
    QStringList billedKeptDays;
    // Every day of the grid's cases with a billed flat rate as stored at the save, billed before
    // the grid was filled or since: its marks as billed, so that the window shows it as billed.
    struct BilledDay
    {
        QString patient, caseNumber;
        int weekday = -1; // index into the period's weekdays
        bool first = false, second = false;
    };
    QList<BilledDay> billedDays;
    QString error;
    // The unbilled flat rates the save deleted (or, on trial, would delete): days no longer
    // marked, each "Name Vorname, dd.MM.yyyy, code".
    QStringList deleted;
    // Every day the save wrote (or, on trial, would write) against what is stored now: a flat
    // rate replaced, added or deleted, each "Name Vorname, dd.MM.yyyy: stored → grid" with the
    // code and the amount as stored ("keine" for no flat rate).
    QStringList changed;
    // The days of a row whose "Arzt" was changed that the user left alone and whose flat rate
    // is stored with the other mark, each as in changed: priced again only with
    // SaveOptions::repriceDays, otherwise kept as they are.
    QStringList repriceable;
    // After a save: the flat rates of the days it wrote, as stored now (by flatRateKey; an empty
    // list for a day left without one), for the window's Loaded.
    QHash<QString, QStringList> written;
    // " Speichern von … erfolgt. ", " Keine Leistungspositionen gespeichert. " or the failure,
    // followed by the deleted flat rates, each named.
    QString report() const;
};
// Replaces, in one transaction, the unbilled flat rates of every row's case on the period's
// weekdays by those the grid marks; other services of those days stay, and a day with a billed
// flat rate is never touched (no second flat rate for it). Nothing is written when a
// statement fails. Without `loaded` every marked day is written with its row's "Arzt". With
// `loaded` (the grid as it was filled), only the days whose marks as stored (storedMarks)
// differ from it are written, so that another window's days stay: a newly marked day takes the
// row's "Arzt", a stored day changed (half day <-> full day) keeps its own unless the row's
// "Arzt" was changed too. A day left alone keeps its flat rate; when its row's "Arzt" was
// changed and the day is stored with the other mark, it is listed in repriceable and written
// with the new mark only when options.repriceDays holds it. A day stored otherwise than it was
// loaded is refused, and so is a case deleted since the grid was read (asked in the write
// transaction): nothing is written.
// A day whose flat rates are stored otherwise than loaded->flatRates holds (a mark set in the
// service window: "Nichtpflicht", a therapist, a session) is refused by the patient's name and
// the date. A flat rate replaced by another (half day <-> full day, "Arzt") keeps the marks of
// the row it replaces: its obligatory flag, therapist and session.
// New flat rates get keys above those of their case's open rows.
// trial: everything is checked and done, then rolled back; the result tells what a save would
// write and delete. confirmedChanges: the days the user agreed to change (the changed list of
// a trial); a save that would change any other day, or a day otherwise, or not all of them,
// writes nothing. repriceDays: the days left alone the user agreed to price again with their
// row's new "Arzt" (the repriceable list of a trial); when the save finds others, it writes
// nothing.
struct SaveOptions
{
    bool trial = false;
    const QStringList *confirmedChanges = nullptr;
    const QStringList *repriceDays = nullptr;
};
SaveResult save(PSQLiteDatabase *db, const Period &period, const QList<GridRow> &rows,
                const Loaded *loaded = nullptr, const SaveOptions &options = SaveOptions());

} // namespace DayClinic
