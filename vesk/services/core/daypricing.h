// The one pricing of the day: a case's services of one date bill together (its main services,
// their percentage supplements, the laboratory surcharges of its analyses), so whatever adds,
// removes, moves or recounts a row prices the days it touched here, on the rows in memory (the
// service grid, the rows a writer loaded) or, through priceStoredDays, on a case's stored open
// rows.
#pragma once

#include "pricingcontext.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class PSQLiteDatabase;
struct CaseRows;

// What the pricing of the days did to a list of rows (34 texts each): the rows whose cells it
// changed (their index in the list as it was handed in, and their cells now), the rows it appended
// (a laboratory surcharge a day lacked, priced) and the rows it took out (their index in the list as
// handed in, from the last to the first), with the notices for the user (a supplement left without
// its main services, set to 0.00).
struct DayPricing
{
    QList<QPair<int, QStringList>> changed;
    QList<QStringList> appended;
    QList<int> removed;
    QStringList notices;
    bool isEmpty() const { return changed.isEmpty() && appended.isEmpty() && removed.isEmpty(); }
    // Where the row handed in at index `given` stands in the list after the pricing (-1 when it
    // was taken out).
    int indexAfter(int given) const;
};

// Prices the days touched by a change among rows, in place: touched are the rows added, removed,
// moved or recounted, as they were and as they are (a row taken out of the list counts as it was;
// a row of another date or session counts for both). For each date of a touched main TARMED service
// or percentage supplement, every percentage supplement of that date takes its percentages of the
// TARMED points of the main services of its date among rows, wherever they stand (equal supplements
// share the day's amount); one left without main services is set to 0.00 points and amount, which
// no run bills, and named in the notices. For each date and session of a touched laboratory
// analysis, while the practice bills the laboratory surcharge (labSupplementOn), the surcharges
// 4707.10 and 4707.20 are counted from the analyses of that date and session among rows
// (labSurchargeChanges): the first of a code takes the count at its own unit values, a missing one
// is appended and priced as every new row, a surplus or one without analyses goes. Every other row
// stays as it is. unpriced is a row of rows its caller leaves unpriced (a new supplement the
// pricing gave no total, for the caller to refuse): left as it is. After the call rows holds the
// rows as priced: the changed ones at their place, the removed ones taken out, the appended ones at
// the end. A laboratory surcharge touched (pasted, added or recounted by hand) on a day that holds
// analyses counts that day as touched too: its count follows the analyses, and a second surcharge
// row of its code goes.
DayPricing priceDays(QList<QStringList> &rows, const QList<QStringList> &touched,
                     const PricingContext &context, int unpriced = -1);
// The same with several rows left unpriced (new supplements of rows added together).
DayPricing priceDays(QList<QStringList> &rows, const QList<QStringList> &touched,
                     const PricingContext &context, const QList<int> &unpriced);

// The same on a case's stored open rows (rechpos_1_vesk), on the caller's connection and inside the
// caller's transaction: the case's rows are read as they bill (loadCaseRows, under the case's law
// and language now), every day of a touched row is priced whole (priceDays with all of that day's
// rows) and what changed is written back (writePricedDays). touched are grid-shaped rows (at least
// their date; list, number and text where known), as they were and as they are. A day without a
// percentage supplement and without laboratory rows is left unread. notices receives the
// pricing's notices. percentKnown, when given, keeps which position of which date is a percentage
// supplement across the calls of one import (the catalogue is asked once for each). The
// laboratory surcharges billed on the case's other invoices take their part of a day's cap first
// (surchargesBilledOf); leavingInvoice is an invoice whose rows are on their way back to the open
// services (one being undone): its surcharges count no more. The database error; "" when done.
QString priceStoredDays(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                        const QList<QStringList> &touched, QStringList *notices = nullptr,
                        QHash<QString, bool> *percentKnown = nullptr, const QString &leavingInvoice = QString());

// The laboratory surcharges (4707.10, 4707.20) of the case (patientNr, caseNr) on invoices that
// count, the invoice numbered except left out (one under change), as PricingContext's
// surchargesBilled holds them; empty while the laboratory surcharge is off or when the statement
// failed (*error, when given, receives the database's message).
QList<QStringList> surchargesBilledOf(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                                      const QString &except = QString(), QString *error = nullptr);

// Writes what a day's pricing did to a case's rows loaded with loadCaseRows (loaded) back into
// rechpos_1_vesk, on the caller's connection inside its transaction: a changed row (and every
// percentage supplement of the dates in alsoDates priced otherwise than stored, one stored without
// a total too) takes its amounts, counts, values, factors and VAT rate, and the text it was priced
// with where it stored none; an appended row is inserted under the case's next key; a removed one
// is deleted. The database error; "" when done.
QString writePricedDays(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                        const CaseRows &loaded, const QList<QStringList> &priced, const DayPricing &pricing,
                        const QStringList &alsoDates = QStringList());

// Writes the given cells of one stored open service (rowid) into rechpos_1_vesk, on the caller's
// connection inside its transaction: each pair is a column of the table (its own name) and the
// value it takes, bound as a value (a null one as ""). Nothing is written when there is none. The
// writers that price a changed row or a day hand over only what changed, so that a stored value
// the grid shows in another form is never rewritten. The database error; "" when done.
QString updateStoredRow(PSQLiteDatabase &db, qlonglong rowid, const QList<QPair<QString, QString>> &cells);
