// Turning the billed grid rows and the dialog's choices into the writer's request: address blocks,
// sorted positions with the treatment period, invoice time, therapists and the data record.
#pragma once

#include "invoicerecord.h"
#include "invoicewriter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class PSQLiteDatabase;

struct InvoiceDraft
{
    QString patientNr, caseNr, number;
    QList<QStringList> gridRows; // all grid rows (34 data-column texts)
    QList<int> billed;           // the billed rows
    CaseInsurance insurance;
    InvoiceChoices choices;
    bool postBoxOn = true;       // [Rechnung] Postfach
    bool watermarkOn = true;     // [Rechnung] WasserzeichenKopie
    QString language = QStringLiteral("D");
    bool makingInvoice = true;   // false for the preview (therapists without fall-back)
};

// The request for the writer (noStore, reminder and preview false; the caller sets them).
// Reads the case, insurer, therapists and patient on db; now() gives the invoice time.
InvoiceWriteRequest prepareInvoice(PSQLiteDatabase *db, const InvoiceDraft &draft,
                                   const std::function<QDateTime()> &now = &QDateTime::currentDateTime);
