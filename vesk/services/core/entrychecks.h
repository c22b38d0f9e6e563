// The checks of a service as it is entered, the same in the service window and the many-patient
// entry: a service date far ahead or before the patient's birth and an unusually high count are
// asked about before they are kept, a position the case holds already on that day (open or on an
// invoice that counts) is named, and a save that stored nothing says why in the same words.
#pragma once

#include <QDate>
#include <QList>
#include <QString>

class PSQLiteDatabase;

namespace EntryChecks {

// ---- the count ----------------------------------------------------------------------------------

// The highest count one service line takes without a question. A line is one position on one
// day: a day has 96 quarters of an hour and 288 five-minute steps, and a practice bills a time
// position that many times in no ordinary day; a packet count of a medicament or an item of
// material is far below it. A higher count is nearly always a slip (a digit typed twice, an
// amount typed into the count), and the price follows the count unchecked: 999999 consultations
// bill some 18 million francs. So a count above this limit is asked about, never refused: the
// rare long day keeps it with one answer.
constexpr int kUsualCountLimit = 100;

// Whether the count (as a number) is above kUsualCountLimit.
bool isUnusualCount(double count);

// What is unusual about such a count of the position (the count as typed): "Die Anzahl 999999
// für 00.0010 ist ungewöhnlich hoch (mehr als 100)."
QString unusualCountText(const QString &count, const QString &position);

// The question about such a count of the position (the count as typed):
// "Die Anzahl 999999 für 00.0010 ist ungewöhnlich hoch (mehr als 100).\n\nSoll sie so erfasst
// werden?".
QString unusualCountQuestion(const QString &count, const QString &position);

// ---- the date -----------------------------------------------------------------------------------

// The birth date (patienten_1_vesk.geb) of the case's patient; invalid when none is stored or it
// cannot be read (*error then receives the database's message).
QDate birthDateOf(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                  QString *error = nullptr);

// Why a service date is asked about, "" when it is not: more than a year after today (a slip
// such as "2062" bills at once and dates the invoice and its reminders by it), or before the
// patient's birth (a slip such as "1926"). An invalid birth date is not compared.
// "Das Datum 02.11.2062 liegt mehr als ein Jahr in der Zukunft." /
// "Das Datum 02.11.1926 liegt vor der Geburt des Patienten (12.03.1970)."
QString unusualDateText(const QDate &date, const QDate &birth,
                        const QDate &today = QDate::currentDate());

// The question of the service window about such a date: the text, then whether the service is
// to be entered with it ("Ja" keeps it, "Nein" goes back to the date).
QString unusualDateQuestion(const QString &text);

// ---- the same position on the same day ----------------------------------------------------------

// A service of the case with a position on a day: open (invoice empty) or billed on an invoice
// that counts (cancelled and undone invoices do not).
struct HeldService
{
    qlonglong rowid = 0; // the open service's rowid; 0 for a billed one
    QString invoice;     // the invoice number of a billed service
    QString count;
};

// The services of the case with the position on the day (yyyyMMdd), open ones first. withOpen
// false: the billed ones only (a window that shows the open services counts those itself);
// exceptInvoice: an invoice whose services are left out (the one a window has under change).
// *error receives the database's message when a read failed.
QList<HeldService> servicesOnDay(PSQLiteDatabase &db, const QString &patientNr,
                                 const QString &caseNr, const QString &date,
                                 const QString &position, bool withOpen = true,
                                 const QString &exceptInvoice = QString(),
                                 QString *error = nullptr);

// One such service named as heldText() names it: "offen (Anzahl 1)", "verrechnet mit Rechnung 12
// (Anzahl 1)" (a count not known as "Anzahl ?").
QString heldServiceText(const HeldService &held);

// What the services of one position on one day are, each named, "" for none:
// "00.0010 vom 02.11.2026 ist bei diesem Fall bereits erfasst: offen (Anzahl 1), verrechnet mit
// Rechnung 12 (Anzahl 1)."
QString heldText(const QString &position, const QString &date, const QList<HeldService> &held);

// ---- a save that stored nothing -----------------------------------------------------------------

// Whether a database error is another program's or workstation's lock (SQLite's "locked" or
// "busy", or the lock as the database connection names it), not a fault of the data.
bool isLockError(const QString &error);

// The notice of an entry window whose save stored nothing: a lock named as a lock (and to be
// tried again later), any other error with its text.
QString notStoredText(const QString &error);

} // namespace EntryChecks
