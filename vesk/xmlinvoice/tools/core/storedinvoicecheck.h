// The check of a stored invoice before it is sent electronically: the case data and service
// positions rebuilt from the invoice's archive rows and handed to the invoice data check and the
// rule check of the positions. Changes nothing.
#pragma once

#include "serviceposition.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace StoredInvoiceCheck {

struct Outcome
{
    bool connected = false;  // false: the practice database did not open (notice shown)
    bool found = false;      // false: no stored patient row for the number
    QStringList caseData;    // as handed to validateInvoiceData
    bool masterOk = true;    // the invoice data check found no error
    QString report;          // its HTML report
    int positionCount = 0;   // stored positions of the invoice
    QStringList findings;    // one entry per finding block of the rule check
};

// The six case texts from the stored codes: patient and case number, "TG"/"TP" from
// gesetz_typ, the law and reason names, "JA"/"Nein" for a guarantor. Codes are decimal integers
// (empty reads 0); a code outside its table gives "".
QStringList caseData(const QString &patientNumber, const QString &caseNumber, const QString &tiersCode,
                     const QString &lawCode, const QString &reasonCode, const QString &guarantorCompany,
                     const QString &guarantorName);

// A position as the rule check expects it from a row of "pflicht, datum, anzahl, pos_nr, liste,
// session, koerper, bezif, preis, tpal, tptl, tpw": dates yyyyMMdd become dd.MM.yyyy, a session
// below 1 becomes 1, an empty tpal takes the price (or "0.00").
ServicePosition positionFromRow(const QString &patientNumber, const QString &caseNumber, const QStringList &row);

// Runs both checks for the stored invoice `number` (digits as typed).
Outcome check(const QString &number);

// The height the report window asks for: 100, or 50 per finding + 100; 300 more for master-data
// errors.
int reportHeight(int findings, bool masterErrors);

} // namespace StoredInvoiceCheck
