// Changing an issued invoice in the service window: which invoices of a case may be changed, and
// the grid rows of an invoice's positions. Reads only; the stored invoice stays as it is until the
// new one is made.
#pragma once

#include "pricingcontext.h"

#include <QList>
#include <QString>
#include <QStringList>

class PSQLiteDatabase;

// The captions of the two invoice buttons in normal and in change mode.
QString changeButtonText(bool changeMode);
QString invoiceButtonText(bool changeMode);

// The caption part change mode adds: " Rechnung-Nr. " + number.
QString changeCaptionSuffix(const QString &invoiceNr);
// The caption without the change-mode part (cut before the first " Rechnung").
QString captionWithoutChange(const QString &caption);

// The invoices of the case that may be changed (not cancelled, not paid, nothing paid), by
// number: number, the date part of datum_uhr (first 10 characters) and the amount of the coding
// line (empty when the stored line is no coding line).
QList<QStringList> changeableInvoiceLines(PSQLiteDatabase &db, const QString &patientNr,
                                          const QString &caseNr);

// The grid rows (34 texts) of the invoice's stored positions, in service order, each as it bills
// (billedRows in the context of the invoice's case): the stored values, nothing priced again.
QList<QStringList> invoiceRowsForChange(PSQLiteDatabase &db, const QString &invoiceNr,
                                        const PricingContext &context);

// Removes the case's open services that carry an invoice number other than "", "V" and "0".
// False when the statement failed.
bool deleteInvoicedOpenRows(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr);
