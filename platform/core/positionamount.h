// What one service position bills, computed the same way by every output of an invoice: the
// documents and reminders, the invoice row, the XML 4.0 and 4.40 requests.
#pragma once

#include <QString>

namespace Platform {

// A stored amount, rate or count as a number: "." or "," as the decimal mark, blanks around it
// allowed; "" and anything that is no number read 0.
double decimalNumber(const QString &text);

// The amount rounded commercially to the Rappen: half up on the magnitude, taken as the decimal
// amount the double stands for (1.005 gives 1.01, 0.115 gives 0.12, -2.675 gives -2.68).
double roundedToRappen(double amount);

// The VAT of an amount before VAT at rate percent, rounded as roundedToRappen.
double vatOf(double net, double rate);

// The session a service is billed in: its stored number, 1 for a blank, 0 or a text that is no
// number (a row typed into the service window stores none). Every check and every document that
// groups services by session reads it through here.
int billedSession(const QString &stored);
int billedSession(int stored);
// The same rule in SQL for the column named (of our own schema): an expression giving the session a
// stored row is billed in, 1 for NULL, '', 0 or a text that is no number. A statement that looks
// a row up by its session compares this with billedSession of the value it has.
QString billedSessionSql(const QString &column);

// The stored numbers of a position as texts (the columns of rechpos_1_vesk).
struct PositionNumbers
{
    QString liste, anzahl, preis, tpal, tptl, tpw, tpwTl, isAl, isTl, total, mwst;
};

// What the position bills, all amounts to the Rappen.
struct PositionAmount
{
    double total = 0; // VAT included
    double net = 0;   // before VAT
    double vat = 0;   // total - net
    double al = 0;    // TARMED: the medical part before VAT; other lists: net
    double tl = 0;    // TARMED: the technical part before VAT; other lists: 0
    double rate = 0;  // VAT rate in percent
};

// The position's parts before VAT from its numbers, not rounded (count = anzahl):
// - TARMED (TarM): AL = is_al * tpw * tpal * count, TL = is_tl * tpw_tl * tptl * count, with
//   tpw in place of an empty tpw_tl;
// - drugs and MiGeL (Medi, MiGe): preis * count, tpal * count when preis is empty or 0;
// - laboratory and physiotherapy (Lab, Phy): tpw * tpal * count;
// - other services (Talt): tpw * preis * count, tpal in place of an empty or 0 preis;
// - any other list: nothing.
// An empty scale factor (is_al, is_tl) or tax-point value (tpw) counts 1.
void positionParts(const PositionNumbers &n, double *al, double *tl);

// What the position bills. A stored total is the amount billed, VAT included at the position's
// rate: it is split back into the amount before VAT and the VAT; the TARMED TL is the one from its
// numbers, AL the one from its numbers (at most the amount before VAT). Where the two do not add
// up to the amount before VAT (a row whose numbers do not give its stored total), AL is the rest
// after TL, or TL the rest after AL when TL from the numbers does not fit into the amount. Without a stored total the amount is
// computed from the numbers (AL and TL each rounded to the Rappen), plus vatOf at the rate.
// A position of any other list bills nothing.
PositionAmount positionAmount(const PositionNumbers &n);

// Whether the position gives a record of its own: every position of one of the lists above, as
// the invoice's document lists it (a count of 0 with a stored total bills that total; without
// one it bills 0.00).
bool positionBills(const PositionNumbers &n);

// Whether a service is billed as obligatory from its stored mark (pflicht): a service marked
// "Nichtpflicht" ("#", older versions "*") is not; an empty mark, "0" or "1" is. The one rule of
// the service window, the document and both XML writers.
bool isObligatoryService(const QString &pflicht);

// The rate as the documents and electronic invoices write it: "0", "2.5", "7.7", "8.1".
QString vatRateText(double rate);

} // namespace Platform
