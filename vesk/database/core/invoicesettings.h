// Readers of the invoice settings in vesk.ini of the program folder: the responsible therapists,
// the payment period, the preview and copy marks, the treatment period and the default diagnosis.
// Each call reads the file anew and never changes a value in it.
#pragma once

#include "invoicenif.h"

#include <QString>

// [Therapeut] key as stored (not trimmed); the default when the value is blank, the key is
// missing or the file cannot be read. Keys: "chefNr" (biller), "chefNrLe" (provider),
// "chefNrEZ" (payee), "chefNrCopy", "chefNrLeCopy".
QString therapistSetting(const QString &key, const QString &defaultValue);

// [Rechnung] Zahlungsfrist in whole days; defaultDays when the value is missing or blank, 0 for
// a value that is no number.
int billPaymentPeriod(int defaultDays);

// [Rechnung] Vorschauzeichen: false for "no", "nein", "off" or "0" (any case), else true.
bool billPreviewMarkOn();
// [Rechnung] WasserzeichenKopie, by the same rule.
bool billWatermarkCopyOn();
// [Rechnung] NachforderungTL: true for "ja" (any case), false for any other value, the default
// when the key is missing.
bool billSupplementTLOn(bool defaultValue);

// Begin and end of the treatment period printed on an invoice, from [Kalendarium]. The date
// (dd.MM.yyyy or yyyyMMdd) comes back in the same form: as the first or last day of its month
// when Monatsweise or the own key (Monatsbeginn, Monatsende) is "ein", "ja", "yes", "on" or
// "2"; by the automatic rule when the own key is "auto" or "0"; else unchanged. The automatic
// rule gives the month start unless the invoice kind contains "erste", and the month end unless
// it contains "schluss" (a final invoice ends on its last service), letter case ignored.
QString billCalendarMonthStart(const QString &date, const QString &invoiceKind);
QString billCalendarMonthEnd(const QString &date, const QString &invoiceKind);

// Fills a missing diagnosis of a new invoice from [Standarddiagnose]: when code and text are
// both blank, reads Katalog (default "0"), Code and Text and takes all three when Code or Text is
// not blank (Platform::fillDefaultDiagnosis over todaysInvoiceTerms). With nameCatalogue the
// catalogue number then becomes its name (diagnosisCatalogueName), and it is emptied when there is
// still no diagnosis; callers that map the numbers themselves pass false. True when a code or
// text is present afterwards. An existing invoice takes the default it was made with
// (invoiceDiagnosis).
bool defaultDiagnosis(QString &catalogue, QString &code, QString &text, bool nameCatalogue = true);

// The same with the default diagnosis of terms (an existing invoice's, Platform::invoiceTerms).
bool invoiceDiagnosis(const Platform::InvoiceTerms &terms, QString &catalogue, QString &code, QString &text,
                      bool nameCatalogue = true);

// The name of a catalogue number ("0" "ICD10", "1" "Kt. V.", "2" "Vertrag", "3" "Freitext",
// "4" "Geb.g.", "5" "ICPC", "6" ""); any other value unchanged.
QString diagnosisCatalogueName(const QString &catalogue);

// The terms a new invoice is made with today: [Rechnung] Zahlungsfrist (30 when missing),
// NachforderungTL (off when missing), [Standarddiagnose] Katalog, Code, Text, and the bank lines,
// account and customer identification handed in (the slip's settings). Every reader of an existing invoice takes them
// only through Platform::invoiceTerms, for what the invoice does not keep.
Platform::InvoiceTerms todaysInvoiceTerms(const QString &slipLine1, const QString &slipLine2,
                                          const QString &slipLine3, const QString &slipAccount,
                                          const QString &slipCustomer);
