// Whether an invoice went out: the one answer every path that removes an invoice's row, and so
// gives its number to the next invoice, asks first, and every path that makes it anew (through
// invoiceClosure). An invoice that went out keeps its number and its content for good: the next
// patient's invoice under it would go out as a correction of the first, and a remade one would
// differ from the one the insurer has.
#pragma once

#include <QString>

class PSQLiteDatabase;

namespace InvoiceSent {

struct Answer
{
    bool read = false; // false: the sendings could not be read, so nobody can tell
    bool sent = false;
    bool unreported = false; // handed to the client by a sending whose report never came
    bool sending = false;    // unreported, and a sending runs now (its report may still come)
    bool waiting = false;    // its file waits in a TrustCenter input folder: TrustX sends it at its next start
    QString fileName;        // the file of the invoice that went out (or was handed over)
    QString otherDatabase;   // not sent: a sent file of the same number holding another database's invoice
    QString error;           // why the sendings could not be read
};

// Whether a file name (with or without folder) is a file of invoice `number`, as
// SentRecord::sentInvoiceNumber reads it: the digits its base name ends with ("Invoice_Orig_00000002.xml",
// "Corr001_Orig_00000002.xml", "Rechnung_00000002.xml", nine digits whole), or those before
// MediData's id of a copy among the sent files ("..._00000002_4711.xml"). A test transmission
// ("TEST_...") never reached an insurer and is no sending.
bool namesInvoice(const QString &fileName, qint64 number);

// Whether invoice `number` of the practice database that db is connected to went out: a file of
// it is in the record of sendings (accepted by MediData) or lies in a folder of sent files of
// either road (SentRecord::findSending: XML 4.0 and 4.40, and their archives) and does not
// plainly hold another database's invoice of that number (otherDatabase then names it), or it was handed
// to the client by a sending whose report never came (the journal of sendings,
// SentRecord::Journal::unreported), or its file of this database's invoice waits in a TrustCenter
// input folder (SentRecord::trustCenterWaitingFile: sent as it stands at TrustX's next start). Read on
// connections of their own: called before the caller's transaction writes anything.
Answer ask(PSQLiteDatabase *db, qint64 number);

// The German notice refusing `action` ("rückgängig gemacht", "gelöscht", "neu erstellt") of an
// invoice that went out, or whose sendings cannot be read; empty when it did not go out. The
// removal that frees a number asks it here; every change of an invoice asks invoiceClosure
// (casechooser.h), which asks ask() and words its answer with the second form.
QString refusal(PSQLiteDatabase *db, qint64 number, const QString &action);
QString refusal(const Answer &answer, qint64 number, const QString &action);

// The German note that a sent file of the same number belongs to another database and does not
// count as the sending of invoice `number`; empty when the answer names none.
QString otherDatabaseNote(const Answer &answer, qint64 number);

} // namespace InvoiceSent
