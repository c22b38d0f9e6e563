// The date and number that new invoices get and the start date of the tariff lists: the keys
// Datum and Nummer of [Rechnung] and Anzeige of [Tariflisten] in vesk.ini.
#pragma once

#include <QDate>
#include <QString>

class PSQLiteDatabase;

namespace InvoiceDefaults {

// Datum as a date; invalid for "auto" (also when missing), an empty value or text that is no
// "yyyy-MM-dd" date.
QDate storedDate();
// Nummer, "auto" when missing.
QString storedNumber();
// The next automatic number: the highest r_pdf_vesk.nr plus 1, "1" when there is none.
QString proposedNumber(PSQLiteDatabase *db);
// Writes the key into its group and saves vesk.ini; false (nothing written) when the file cannot
// be loaded or saved.
bool writeDate(const QString &value);
bool writeNumber(const QString &value);
bool writeTariffStart(const QString &value);

} // namespace InvoiceDefaults
