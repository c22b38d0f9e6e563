// The five therapists of an invoice (biller and provider of the invoice and of the copy, payee of
// the payment slip) and their values in the invoice data record.
#pragma once

#include <QMap>
#include <QString>

class PSQLiteDatabase;

// titel + vorname + name, shortened to the initial of the first name when longer than limit.
QString therapistDisplayName(const QString &titel, const QString &vorname, const QString &name,
                             int limit);

namespace InvoiceTherapists {

// The record keys of the five roles (chef, arztName, ..., chefEZ, arztEZPostfach) from the
// [Therapeut] settings. When making an invoice (checkExistence) a configured number without a row
// falls back to therapist 1; the preview keeps it. Numbers bound.
QMap<QString, QString> resolve(PSQLiteDatabase *db, bool checkExistence);

} // namespace InvoiceTherapists
