// The NIF, EAN and ZSR numbers an invoice was made with, as its archive keeps them: the one rule
// every reader of an existing invoice (remake, reminder, XML 4.0 and 4.40, the stored-invoice
// check) takes them by.
#pragma once

#include <QMap>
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

// The terms an invoice's document printed, which every later document of it (remake, reminder,
// XML 4.0 and 4.40) prints again, whatever the settings say since: the payment period in days,
// whether the remark on the reduced technical service ("Nachforderung ... vorbehalten") stands on
// it, the default diagnosis a case without a diagnosis of its own was billed with, and the bank
// the slip names.
struct InvoiceTerms
{
    int paymentDays = 30;
    bool supplementTL = false;
    bool archived = false; // false: the invoice keeps none (an older version); today's are taken
    // [Standarddiagnose] as the settings held it: the catalogue's number, code and text.
    QString diagnosisCatalogue, diagnosisCode, diagnosisText;
    bool diagnosisArchived = false;
    // The bank's three address lines and the account number printed on the slip, and the
    // bank's customer identification the slip's reference begins with.
    QString bankLine1, bankLine2, bankLine3, bankAccountNumber, bankCustomer;
    bool bankArchived = false;
};

// The keys of the terms among the entries of the invoice's stored options.
QString paymentPeriodOption();
QString supplementTLOption();

// The entries of an invoice's stored options: records "key TAB kind TAB value" joined by
// LF "£££" LF; key and value with blanks at the ends removed. A record with an empty value
// is there with "".
QMap<QString, QString> invoiceOptionEntries(const QString &text);

// The options text with the entries of terms set (added, or replacing an entry of the same key);
// every other entry stays as it is. A tab or line break inside a value becomes a blank.
QString withInvoiceTerms(const QString &optionsText, const InvoiceTerms &terms);

// The one reader of an existing invoice's terms: the values stored among its option entries
// (invoiceOptionEntries), each group (period and remark, diagnosis, bank) that the invoice keeps
// none of (an older version) taken from today (archived false for it).
InvoiceTerms invoiceTerms(const QMap<QString, QString> &options, const InvoiceTerms &today);

// A diagnosis of an invoice: when code and text are both blank, the terms' default diagnosis
// (catalogue, code, text) when its code or text is not blank. True when a code or text is
// present afterwards.
bool fillDefaultDiagnosis(const InvoiceTerms &terms, QString &catalogue, QString &code, QString &text);

// The notice naming an invoice that keeps no terms (an older version) and whose document is made
// with today's, as invoiceTerms gave them; empty when the invoice keeps its own. Given once for
// each document made.
QString invoiceTermsNotice(const QString &invoiceNumber, const InvoiceTerms &terms);

} // namespace Platform
