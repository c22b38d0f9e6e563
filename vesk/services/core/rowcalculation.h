// Filling and pricing one row of the service grid, and the totals per list.
#pragma once

#include "daypricing.h"
#include "pricingcontext.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// True when a typed position number is still incomplete and the direct fill waits: fewer than 4
// characters, a "." as 3rd or 5th character with fewer than 7 characters, or 2 or 3 points.
bool isIncompletePositionCode(const QString &code);

// The direct fill of a typed position number into rows[row] (34 texts each): finds the catalogue
// of the code in CODE_LISTS of tariffs/tariffs.db (a medicament EAN "7680..." is retried with its
// Swissmedic number and pack code), writes text, tax points or price, tax-point value, VAT, total
// and list code, and sets an empty date to today and an empty quantity to "1". A TARMED position
// whose text or TP(AL) contains "%" takes that percentage of the tax points of the other TARMED
// rows of its date, wherever they stand (percentage rows and flat rates passed over).
// Amounts keep their full precision up to the rounding of the total to the Rappen.
// patientNr/caseNr choose the UVG catalogue for cases whose law code is 1, 2 or 3. Returns false
// when nothing was looked up (incomplete code, unknown code, missing database).
bool directFillRow(QList<QStringList> &rows, int row, const QString &code, const QString &language,
                   const QString &patientNr, const QString &caseNr, const QString &law);

// The tax points (AL, TL) of the TARMED percentage row rows[row] whose catalogue gives the
// percentages percentAl / percentTl: those percentages of the TARMED points of the main services
// of its date among rows, wherever they stand in the list (other percentage rows, flat rates and
// other lists passed over), each to the Rappen; the same supplement recorded more than once that
// day shares them equally, so the day's percentage is billed once (the pricing splits the day's
// amount among them to the Rappen, the first of them in the list taking the Rappen left over, and
// each share stores the points that give its own amount). The one rule of the direct fill, the
// pricing of a changed row and of the many-patient entry.
QPair<QString, QString> percentPointsOfDate(const QList<QStringList> &rows, int row,
                                           const QString &percentAl, const QString &percentTl);

// True for a TARMED row whose text or TP(AL) contains "%": a percentage of the tax points of the
// rows above it, which the direct fill worked out and the row stores as its own points.
bool isTarmedPercentRow(const QStringList &row);

// Whether a row is a main service a percentage supplement counts: a TARMED row that is neither a
// percentage supplement (isTarmedPercentRow) nor a flat rate (the catalogue's German text of the
// position at the row's date names it "Pauschale"; a position the catalogue does not hold by its
// own text, "Pauschale", "forfait" or "forfettari"). A flat rate is priced on its own: the
// supplement passes over it, and it is no main the supplement needs or is a share of. The one
// rule of the pricing of a supplement (percentPointsOfDate) and of the groups of a day that bill
// together (ServiceGroups).
bool isPercentMain(const QStringList &row);

// A percentage row as the catalogue lookup priced it (`priced`, grid-shaped), with the tax points
// al / tl it stores in place of the catalogue's percentage: counted once, its total those points
// at the row's tax-point value, AL and TL each to the Rappen, with the services' VAT on top.
QStringList withPercentPoints(QStringList priced, const QString &al, const QString &tl);

// The percentage row rows[row] as the pricing gives it (priced, grid-shaped, with its tax-point
// values, factors and VAT rate) whose catalogue gives the percentages percentAl / percentTl: its
// share of the points of its date (percentPointsOfDate) and of the day's amount. Equal supplements
// of one day share the amount the percentage gives the day, to the Rappen: each bills the same
// Rappen, the first of them in the list the Rappen left over, so that their amounts add up to the
// day's amount exactly. Each share's amount is one its own parts give at its VAT rate (its AL and
// TL with the VAT of their sum, as every output reads the row back), the nearest such split of the
// day's amount; where none is near, each bills its even part of the day's net with its VAT. Each
// share stores the points that give its own amount (AL and TL).
QStringList withSharedPercent(const QStringList &priced, const QList<QStringList> &rows, int row,
                              const QString &percentAl, const QString &percentTl);

// Prices a grid row anew through lookupPositionPrice (list, date, quantity, number, reference,
// TP AL, TP TL, price and tax-point value of the row, the law and language of the context, the
// reduction of the row's own provider (providerReduction)) and writes every non-blank item from
// index 3 on into the row. The one entry that prices a new row, whatever added it (typing, the
// catalogue tree, a dialog, a bundle, the clipboard, a file, the exchange, the many-patient
// entry), or a row changed in date, count, position or reference, or one stored without a total:
// a stored row is billed through billedRows. above holds all the other rows of the grid (as they
// bill), wherever they stand. A position the catalogue gives as a TARMED percentage (text or TP AL with
// "%") takes those percentages of the TARMED points of the main services of its date in above
// (percentPointsOfDate), counted once; with no such points it is refused (false, message
// percentWithoutMainText). A row given a total without a VAT rate gets the rate "0.00"; a row the
// lookup gives nothing keeps what it holds. False when the lookup gave nothing. message, when
// given, receives the lookup's notice (e.g. a supplement without a valid reference). at is where
// the row stands among above (its index in the whole list); -1 places it after them. Of equal
// supplements of one day the first in the list takes the Rappen left over, so a path that prices
// a row standing among others passes its place.
bool priceGridRow(QStringList &row, const QList<QStringList> &above, const PricingContext &context,
                  QString *message = nullptr, int at = -1);

// "Der Zuschlag '00.9999' bezieht sich auf keine Tarmed-Leistung dieses Falls vom 20.12.2024;
// bitte zuerst die Hauptleistung erfassen.": a percentage supplement with nothing to refer to.
QString percentWithoutMainText(const QString &number, const QString &date);

// The one rule of billing the stored service rows of a case (grid-shaped, 34 texts each), on every
// path: every row comes back as it bills, in the order given. A row with a total comes back
// exactly as it is stored (total, VAT rate, price, tax points, tax-point values, factors, texts);
// its empty VAT rate, which older versions stored, reads "0.00" (the total carries no VAT). Only a
// row without a total is priced, by priceGridRow in the context of its own case and provider; a
// percentage supplement stored without a total (older entries, the services file, the exchange)
// takes its points from the main services of its date among all storedRows, wherever they are
// listed, so the order of the rows never changes what they bill. A row the catalogues cannot price
// comes back as it is. priced, when given, receives for each row whether it was priced now;
// messages, when given, the pricing's notice of each row ("" for none).
QList<QStringList> billedRows(const QList<QStringList> &storedRows, const PricingContext &context,
                              QList<bool> *priced = nullptr, QStringList *messages = nullptr);

// What priceServiceRow did: whether the row was priced, the rows whose cells changed (the row
// itself and the rows of its days priced with it, by their index in the list handed in), what the
// pricing of its days did (day: its changed, appended and removed rows) and the notices for the
// user. refusal, when not empty, says why a correction of a stored row was not made ("... Die
// Position bleibt, wie sie war."): the row is back as it was before the change and nothing else
// changed.
struct RowPricing
{
    bool priced = false;
    QList<int> changed;
    DayPricing day;
    QStringList notices;
    QString refusal;
};

// The one pricing of a row of the service grid the user added or changed: rows[row] as it is now,
// before as it was before the change (empty for a new row). One rule for a stored row corrected in
// its count, date, reference or provider (its position and list the same): what has a dated
// history is priced at the service's date, what has none is taken from the row's own stored
// values. Dated are the catalogues, the official medicament prices, the VAT rates and the
// practice's lists of tax-point values; without history are own tariffs and own medicaments (the
// row's unit values, and the own tax-point value with them; its VAT rate, at a new date the rate
// in force there where it carried its list's rate of the old date), the default tax-point value of
// "Andere Abrechnungswerte" that prices a law whose list the practice does not keep (the row's
// tax-point value), and the reduction (the row keeps the AL factor it was priced with while its
// provider stays; a row an older version stored without factors, the factor that gives its
// stored total). So a price or default raised since is not billed, and a count typed and taken
// back gives the old total. A correction the catalogues or the dated lists cannot price at the
// new date (a day the practice's tax-point list or the position's catalogue does not cover, a
// medicament its list does not hold) is not made: the row comes back as it was before the change
// (previous, else before) and refusal says why; it is never kept at the price of the date it had
// nor priced at a default; a new count at its own date that no catalogue answers at all (the
// catalogue gone, the position no longer in it) takes its own amount per unit. A percentage
// supplement counts once: a count typed into it changes nothing. A new position or a new row is
// priced from what is known for its date (priceGridRow; a supplement without reference tries the
// main position of its date above it). A row nothing prices takes a new count at its own amount
// per unit. A change of a main TARMED service prices
// the percentage supplements of its old and new date in the same change, from the main services
// of their date wherever they stand in the grid; one left without main services is set to 0.00,
// named in the notices, and refused by every run. previous, when given, is the row just before
// this change where before is the row as loaded: the supplements of its date are priced too (a
// row moved on twice leaves the day it passed through). A change of a supplement prices the
// other supplements of its old and new date. The days are priced by priceDays, the laboratory
// surcharges of a changed analysis's date and session with them: after the call rows holds them as
// priced (a surcharge appended at the end, one taken out gone; RowPricing::day says which).
RowPricing priceServiceRow(QList<QStringList> &rows, int row, const QStringList &before,
                           const PricingContext &context, const QStringList &previous = QStringList());

// The one pricing of rows added together (a paste, a services file under change, a metatariff
// bundle): the rows from first on are new. Each is priced as priceServiceRow prices a new row,
// among all the rows (so a supplement finds the main services added with it, wherever they
// stand), and then the days of all of them are priced once, whole, through priceDays: a day's
// laboratory surcharge counts every analysis added with it, and a surcharge row that came with
// them is recounted, never kept beside the one its day has. A new percentage supplement nothing
// priced (no main service on its date) stays without a total, for its caller to refuse. After the
// call rows holds the rows as priced (the day's pricing says where: changed, now against the rows
// as handed in, the added ones priced on their own included; appended at the end; removed) with
// the notices of the pricing, each row's and the days'.
DayPricing priceAddedRows(QList<QStringList> &rows, int first, const PricingContext &context);

// A row the program recounts (the laboratory surcharge when analyses of its day are added): the
// new count at the row's own unit values and VAT rate, as it was stored; a row without unit values
// keeps its total.
QStringList recountedRow(const QStringList &row, const QString &count);

// Whether a row as it bills (billedRows) can go into an invoice: a date, a total and a list an
// invoice bills (TarM, Medi, MiGe, Lab, Phy, Talt); a TARMED percentage supplement at 0.00 does
// not bill. The one rule of every run (the service window's
// and the generator's): a row that does not bill is never archived; the run refuses and names it.
bool rowBills(const QStringList &billed);

// "00.0020 vom 10.01.2024" (the text when the row has no position number): a row in a message.
QString rowInMessage(const QStringList &row);

// The TARMED percentage supplements among rows (as they bill) with no main TARMED service of
// their date among the same rows: their main was deleted, moved or corrected away since they
// were priced; and the laboratory surcharges without their analyses (labSurchargesWithoutAnalysis).
// A run refuses them by name, never bills a supplement alone.
QList<QStringList> supplementsWithoutMain(const QList<QStringList> &rows);

// The sentence that refuses a run over rows that do not bill (rowBills) and supplements without
// their main (supplementsWithoutMain), each named; "" for none.
QString unbilledRowsText(const QList<QStringList> &rows);

// The main TARMED position a supplement without reference refers to: the number of the nearest
// TARMED row above row on the same date that has no reference itself; "" when there is none.
QString referenceAbove(const QList<QStringList> &rows, int row);

// Writes the items of a position row from index 3 on whose text, stripped, is not empty into the
// cells of the same number; an empty position row changes nothing.
void applyPositionRow(QStringList &row, const QStringList &position);

// The totals text above the grid from (list code, total) of each row.
QString serviceTotalsHtml(const QList<QPair<QString, QString>> &rows);
