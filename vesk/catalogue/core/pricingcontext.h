// What a service is priced in besides its own numbers: the language of its texts, the law of its
// own case and whether its own provider bills the reduced AL factor.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct PricingContext
{
    QString language = QStringLiteral("D"); // "D", "F" or "I"
    QString law;                            // "KVG", "UVG", "IVG", "MVG", "VVG", "Andere"
    // The practice's provider bills the reduced AL factor: for a service without a provider of
    // its own (providerReduction decides for one with).
    bool reduced = false;
    // A stored row corrected in its count keeps whether it was priced with the reduced AL factor
    // (the reduction keeps no dated history): 1 reduced, 0 not, -1 decided by its provider.
    int rowReduction = -1;
    // A stored row corrected in its date, count, reference or provider keeps the tax-point value
    // it was priced at where the practice keeps no list of dated values for its law (the default
    // of "Andere Abrechnungswerte" has no history); "" for any other pricing.
    QString rowTaxPointValue = QString();
    // The laboratory surcharges (4707.10, 4707.20) of the service's case on invoices that count,
    // other than an invoice under change, and for an invoice under change also the case's open
    // ones (grid-shaped rows: date, count, number, session): a day's surcharge bills at most its
    // cap over all invoices and the open services, so the rows priced here take what those left.
    // Empty where no such row is known.
    QList<QStringList> surchargesBilled = {};
};

// Whether services of the provider therapistNr (therapeuten_1_vesk.nr) are priced with the
// reduced AL factor: its EAN is an item of [DavUzodo] Reduktion_EAN_Liste of vesk.ini. A service
// without a provider of its own is the practice's provider's: the switch the settings hold for
// it (fallback).
bool providerReduction(const QString &therapistNr, bool fallback);
