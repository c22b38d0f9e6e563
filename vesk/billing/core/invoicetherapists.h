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

// How the printed names of the roles are made.
enum class NameRule {
    // The service window: every role by therapistDisplayName, 27 characters (the payee 29, also
    // when it is the biller).
    ServiceWindow,
    // The invoice generator: the biller always with the initial of the first name; the providers
    // and the copy's biller up to 27 characters in full; the payee up to 29 in full, and the
    // biller's short name when it is the biller.
    Generator
};

// The record keys of the five roles (chef, arztName, ..., chefEZ, arztEZPostfach) from the
// [Therapeut] settings. When making an invoice (checkExistence) a configured number without a row
// falls back to therapist 1; the preview keeps it. Numbers bound.
QMap<QString, QString> resolve(PSQLiteDatabase *db, bool checkExistence,
                               NameRule rule = NameRule::ServiceWindow);

} // namespace InvoiceTherapists
