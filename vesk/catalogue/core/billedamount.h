// The amount a service position bills: the one rule the invoice documents, reminders, coding
// lines and electronic invoices share.
#pragma once

#include <QString>

// A position's VAT is computed once, when the position is priced: its total carries the VAT at
// the position's rate (totalWithVat) and is stored with the rate. Everything billed afterwards
// takes the stored total and rate; only a position without a stored total is computed from its
// numbers here, the same way.
struct BilledAmount
{
    double total = 0; // VAT included, to the Rappen
    double net = 0;   // before VAT
    double vat = 0;   // total - net
    double al = 0;    // TARMED: the medical part before VAT; other lists: net
    double tl = 0;    // TARMED: the technical part before VAT (net - al); other lists: 0
};

// A scale factor (is_al, is_tl) of a TARMED position: an empty one counts 1, as the service grid
// shows it.
double scaleFactorOf(const QString &text);

// The billed amount of a position. al and tl: its parts before VAT as computed from its numbers
// (TARMED: AL and TL; other lists: the whole amount in al, 0 in tl), not yet rounded.
// storedTotal: the position's stored total ("" when it has none); vatRate: its VAT rate in
// percent ("" and "0" mean none).
BilledAmount billedAmount(double al, double tl, const QString &storedTotal, const QString &vatRate);

// The rate as the documents and electronic invoices write it: "0", "2.5", "7.7", "8.1".
QString vatRateText(double rate);
