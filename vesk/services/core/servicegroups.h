// The rows of a case's services that bill together, and the one check of every selection of
// rows: the rows going onto an invoice, the rows taken off one, the rows a run bills.
//
// The unit of money is the day: a percentage supplement is a share of all the day's main
// services, a catalogue supplement goes with the position it refers to, the laboratory surcharge
// counts the analyses of its day and session. A selection that takes part of such a group and
// leaves the rest would bill a supplement without its mains, or a main without its share; it is
// refused by name before anything changes.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class PSQLiteDatabase;

namespace ServiceGroups {

// Whether a service code is one of the day clinic's four flat rates ("Ganztags (+)", "Ganztags",
// "Halbtags (+)", "Halbtags"): a day of a case bills one of them at most.
bool isDayClinicFlatRate(const QString &code);

// The groups of rows that bill together among rows (grid-shaped service rows, 34 texts each, as
// they bill), each a list of indexes into rows, ascending; a row in no group is not listed.
//  - On a date with a TARMED percentage supplement: every main service the supplement counts
//    (isPercentMain: a flat rate, which it passes over, bills on its own) and every percentage
//    supplement of that date (the supplement's amount is a share of all the day's mains).
//  - A catalogue supplement (a TARMED row whose reference, "Bezug", names a position, or a
//    supplement position of the TARMED catalogue, which names its main positions) with the rows
//    of its date that it refers to, and every row of that date that refers to the same main.
//  - A laboratory surcharge (4707.10, 4707.20) with the analyses of its date and session that
//    count towards it.
// Groups that share a row are one group. law ("KVG", "UVG", ...) chooses the TARMED catalogue
// that names a supplement's main positions.
QList<QList<int>> groupsOf(const QList<QStringList> &rows, const QString &law);

// A group a selection cuts: the rows of it in the selection and the rows of it outside.
struct Split
{
    QList<int> inside, outside;
};

// Every group of rows that selection (indexes into rows) takes only part of; empty when the
// selection keeps every group whole (in or out).
QList<Split> splitsOf(const QList<QStringList> &rows, const QList<int> &selection, const QString &law);

// The selection with the laboratory surcharges that follow their analyses: a surcharge of a
// group whose analyses are all selected joins them, as the service window takes it off an invoice
// with them. Ascending.
QList<int> withFollowingSurcharges(const QList<QStringList> &rows, const QList<int> &selection,
                                   const QString &law);

// What a selection does with its rows: bills them on an invoice, or takes them off one.
enum class Selection { Invoice, TakeOff };

// The refusal of a selection that cuts groups, one sentence per group naming the rows chosen
// and the rows of their day they go only with ("00.0010 vom 02.11.2026 kann nur mit 00.9999
// und 00.0010 desselben Tages von der Rechnung genommen werden."), and that nothing was changed;
// "" when the selection cuts no group. The one check of every selection of rows.
QString selectionRefusal(const QList<QStringList> &rows, const QList<int> &selection, const QString &law,
                         Selection kind);

// What a run may bill of the rows it takes (open, grid-shaped, as they bill), judged with the
// case's rows on other invoices that count (elsewhere: grid-shaped, the invoice's number in the
// "R-Nr" column; rowsOnInvoices reads them). An invoice made anew ("Rech. ändern", "Alte
// Rechnung neu erstellen") is its rows judged also with the case's open services (rows of
// elsewhere without a number; rowsBesideInvoice reads both): they stay open beside it, and a day
// split between them would bill one part without its share.
struct RunCheck
{
    QList<int> refused; // indexes into the run's rows, ascending
    QString text;       // the refusal naming each of them; "" when none
};

// Why the invoice numbered can no longer be changed with "Rech. ändern" ("bezahlt", "gemahnt",
// "versandt", ...); "" when it still can (or its state could not be read: the change itself
// then says why it refuses).
using ClosedReason = std::function<QString(const QString &invoice)>;

// The closed reasons of the invoices of the database (invoiceClosure), each read when a refusal
// names it. The connection must outlive the function.
ClosedReason closedReasonsOf(PSQLiteDatabase &db);

// A run refuses by name:
//  - a main service a percentage supplement counts (isPercentMain) or the supplement, of a
//    date whose group lies partly on another invoice (split before: a percentage supplement billed there with only some of the
//    day's mains, or mains billed there without it): the rows here would bill without their
//    share, or with a share of mains billed elsewhere. Where every other invoice's rows of the
//    day bill their percentage supplement whole on their own (each supplement at its
//    percentages of that invoice's own mains of the day), or bill mains without any supplement
//    on an invoice that can no longer be changed (closedReason), the open rows of the day are a
//    group of their own: they bill when they carry their own percentage supplement, priced from their
//    own mains (so that the day's supplements add up to the percentage of all its mains), and
//    a main without one is refused, naming the supplement to add for it and the invoice;
//  - while the practice bills the laboratory surcharge (labSurchargeOn), an analysis without
//    its surcharge whose day and session has that surcharge on another invoice;
//  - a catalogue supplement whose main position is billed nowhere on its date, neither among
//    the run's rows nor on another invoice;
//  - a day-clinic flat rate of a day that would bill more than one (counted by quantity, among
//    the run's rows and on other invoices: rows stored by older versions).
// An open row of elsewhere is judged as a part of its day as another invoice's rows are (the
// remade invoice's rows bill with the open ones of their day only when both bill their
// percentage supplement whole on their own), but it puts no main on record for a catalogue
// supplement. The advice names what can be done: "Rech. ändern" for an invoice that holds other
// days too, cancelling and entering the day anew for one that holds nothing but the day (taken
// off, it would be left empty), deleting the open rows of the day and typing them on the invoice
// under change.
// A catalogue supplement whose main of the same date is billed on another invoice that counts is
// billed: its reference is on record there (an older version billed the main alone). A
// percentage supplement or a surcharge with no main or analysis at all is left to
// supplementsWithoutMain, which every run asks too; it is not named twice here. A refusal that
// names another invoice suggests "Rech. ändern" only while closedReason says that invoice can
// still be changed (without closedReason, every invoice counts as open to a change); otherwise
// it says why it cannot.
RunCheck runCheck(const QList<QStringList> &rows, const QList<QStringList> &elsewhere, const QString &law,
                  bool labSurchargeOn, const ClosedReason &closedReason = ClosedReason());

// The refusal of a row that would give its day a second day-clinic flat rate; "" when it does
// not. row (grid-shaped, as it is to be kept) is refused when it is one of the flat rates
// (isDayClinicFlatRate) and counts more than one, or when others (the case's other rows: those
// a window shows, open or on the invoice under change, and those on invoices that count, an
// invoice's number in the "R-Nr" column) hold a flat rate of its date:
// "Ganztags vom 13.01.2026: an diesem Tag ist bereits die Tagespauschale Ganztags (+) erfasst
// (verrechnet mit Rechnung 1). Ein Tag wird mit höchstens einer Tagespauschale verrechnet."
QString secondFlatRateText(const QStringList &row, const QList<QStringList> &others);

// The notice of a main service moved to another day that leaves catalogue supplements behind;
// "" when it leaves none. rows: the case's rows (grid-shaped: those a window shows, the moved
// one already at its new date, and those on invoices that count); was: the main as it was. Named
// are the catalogue supplements of the day it stood on that refer to its position and find no
// main position of theirs on that day any more, which no run bills so:
// "00.0020 vom 02.11.2026 bleibt ohne seine Bezugsleistung 00.0010 an jenem Tag zurück und wird
// so nicht verrechnet: bitte mitverschieben oder löschen."
QString supplementsLeftBehindText(const QList<QStringList> &rows, const QStringList &was, const QString &law);

// The rows of the case (patientNr, caseNr) on invoices that count, grid-shaped with the
// invoice's number in the "R-Nr" column and the values a group is told by (date, count, number,
// text, points, list, session, reference; no amount); the invoice numbered except left out (the
// invoice being made anew). *error receives the database's message when the statement failed.
QList<QStringList> rowsOnInvoices(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                                  const QString &except = QString(), QString *error = nullptr);

// What an invoice made anew is judged with (runCheck's elsewhere): the case's rows on the other
// invoices that count (rowsOnInvoices without the invoice numbered), its open services as they
// are stored, and takenOff, the rows the change takes off the invoice (they are open once it is
// made), each open row without a number. *error receives the database's message (and nothing is
// returned) when a statement failed.
QList<QStringList> rowsBesideInvoice(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                                     const QString &invoice, const QList<QStringList> &takenOff,
                                     QString *error = nullptr);

} // namespace ServiceGroups
