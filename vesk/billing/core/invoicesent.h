// Whether an invoice went out: the one answer every path that removes an invoice's row, and so
// gives its number to the next invoice, asks first. An invoice that went out keeps its number for
// good: the next patient's invoice under it would go out as a correction of the first.
#pragma once

#include <QString>

class PSQLiteDatabase;

namespace InvoiceSent {

struct Answer
{
    bool read = false; // false: the sendings could not be read, so nobody can tell
    bool sent = false;
    bool unreported = false; // handed to the client by a sending whose report never came
    QString fileName;        // the file of the invoice that went out (or was handed over)
    QString error;           // why the sendings could not be read
};

// Whether a file name (with or without folder) is a file of invoice `number`: the last eight
// characters of its base name are the number with leading zeros, as the invoice files are named
// ("Invoice_Orig_00000002.xml", "Corr001_Orig_00000002.xml", "Rechnung_00000002.xml"); a copy in
// the folders of sent files carries MediData's id after them ("..._00000002_4711.xml"). A test
// transmission ("TEST_...") never reached an insurer and is no sending.
bool namesInvoice(const QString &fileName, qint64 number);

// Whether invoice `number` of the practice database that db is connected to went out: a file of
// it is in the record of sendings (accepted by MediData), lies in the folders of sent files of the
// program folder, or was handed to the client by a sending whose report never came (the journal
// of sendings, SentRecord::Journal::unreported). Read on connections of their own: called before
// the caller's transaction writes anything.
Answer ask(PSQLiteDatabase *db, qint64 number);

// The German notice refusing `action` ("rückgängig gemacht", "gelöscht") of an invoice that went
// out, or whose sendings cannot be read; empty when it did not go out.
QString refusal(PSQLiteDatabase *db, qint64 number, const QString &action);

} // namespace InvoiceSent
