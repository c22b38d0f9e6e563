// The NIF an invoice was made with, as its archive keeps it: the one rule every reader of an
// existing invoice (remake, reminder, XML 4.0 and 4.40, the stored-invoice check) takes it by.
#pragma once

#include <QString>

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

} // namespace Platform
