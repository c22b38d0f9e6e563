// The NIF, EAN and ZSR numbers an invoice was made with, as its archive keeps them: the one rule
// every reader of an existing invoice (remake, reminder, XML 4.0 and 4.40, the stored-invoice
// check) takes them by.
#pragma once

#include <QString>
#include <QStringList>

namespace Platform {

struct InvoiceNif
{
    QString nif;           // as printed, blanks at the ends removed
    bool archived = false; // false: the invoice keeps none; nif is today's value handed in
};

// The NIF stored in an archived therapist row's column mwst_nr. An invoice archived before the
// archive kept the NIF holds the therapist's VAT number there ("CHE-123.456.789 MWST"): only a
// text of digits with the NIF's marks (". - _" and blanks) is a NIF, anything else is none.
QString archivedTherapistNif(const QString &mwstNrColumn);

// caseNif: gesetz_id of the invoice's copy of the case (the case's own NIF wins);
// providerColumn: mwst_nr of the invoice's copy of its provider (role "Leistungserbringer", or the
// biller's row when the invoice names no provider of its own); today: the NIF of today's
// provider, taken only when the invoice keeps neither (an invoice of an older version).
InvoiceNif invoiceNif(const QString &caseNif, const QString &providerColumn, const QString &today);

// The notice naming an invoice whose NIF is not archived and is taken from today's provider.
QString invoiceNifNotice(const QString &invoiceNumber, const QString &nif);

// The EAN and ZSR numbers of an invoice's biller and provider.
struct InvoicePartyNumbers
{
    QString billerEan, billerZsr, providerEan, providerZsr;
    QStringList missing; // German lines naming a number the schema needs and the invoice lacks
};

// The numbers from the invoice's own copies of its biller and provider only (providerEan and
// providerZsr empty when the invoice names no provider of its own). A provider without a number
// of its own bills under the biller's (a delegated therapist). A number neither copy keeps stays
// empty, and the biller's EAN and the provider's ZSR (which the schema needs) are named in
// missing: never taken from today's therapists, whom the workstation's choice of roles names
// now. EANs come back without blanks, ZSRs as handed in (each writer formats its own).
InvoicePartyNumbers archivedPartyNumbers(const QString &invoiceNumber, const QString &billerEan,
                                         const QString &billerZsr, const QString &providerEan,
                                         const QString &providerZsr);

// The payment terms an invoice's document printed: the payment period in days and whether the
// remark on the reduced technical service ("Nachforderung ... vorbehalten") stands on it.
struct InvoiceTerms
{
    int paymentDays = 30;
    bool supplementTL = false;
    bool archived = false; // false: the invoice keeps none (an older version); today's are taken
};

// The keys of the terms among the entries of the invoice's stored options.
QString paymentPeriodOption();
QString supplementTLOption();

// The terms from the values stored under those keys ("" when the invoice keeps none): an
// invoice that keeps them is written with them, whatever the setting says today; one of an
// older version takes todayDays and todayTL.
InvoiceTerms invoiceTerms(const QString &storedDays, const QString &storedTL, int todayDays, bool todayTL);

// The notice naming an invoice that keeps no terms (an older version) and whose document is made
// with today's, as invoiceTerms gave them; empty when the invoice keeps its own. Given once for
// each document made.
QString invoiceTermsNotice(const QString &invoiceNumber, const InvoiceTerms &terms);

} // namespace Platform
