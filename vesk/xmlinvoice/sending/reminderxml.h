// Reminder files (release 4.0) made from the text of an invoice file: values, remark, the file
// text and its name. No widgets, no files: PInvoice_Window reads and writes.
#pragma once

#include <QDateTime>
#include <QString>

#include "reminderstate.h"

namespace ReminderXml {

// The standard's namespace and the schema instance namespace.
QString invoiceNamespace();
QString schemaInstanceNamespace();
// The schema files in the program folder.
QString reminderSchemaName(); // InvoiceReminderRequest_400.xsd
QString requestSchemaName();  // MDInvoiceRequest_400.xsd

// Longest remark, in characters of text (before XML escaping).
constexpr int kRemarkLength = 350;

// The invoice text without its detail part.
QString withoutDetail(const QString &invoiceText);
// The value (as written, trimmed) of the first attribute of that name in a start tag of the text;
// comments, CDATA sections, processing instructions and the document type are not read.
QString attributeValue(const QString &text, const QString &name);
// The element from "<tag" through the ">" ending "</tag" (or its own "/>" when it is written as
// one empty tag), trimmed; "" when missing.
QString element(const QString &text, const QString &tag);
// The default remark of level "1", "2" or "3".
QString defaultRemark(const QString &level);
// The remark: the file text (or the default when shorter than 8 characters stripped; null text =
// no file), placeholders filled, white space simplified, cut to kRemarkLength and then escaped, so
// the cut never splits an escape sequence.
QString remark(const QString &level, const QString &fileText, const QString &invoiceId,
               const QString &invoiceDate);

struct Input {
    QString level;          // "1", "2", "3" or "test"
    bool fromSentList = false;
    QString invoicePath;    // the file behind the row
    QString invoiceText;    // its whole text
    QString remarkFileText; // null when the remark file is missing
    QDateTime now;
    QString version;
    QString webAddress;
    // What has been paid on the invoice since, from the practice database ("" or "0": nothing).
    // It is added to the invoice's prepaid amount; the amount due is the rest of the total.
    QString amountPaid;
    // The invoice's own prepaid amount from the practice database (anz_betrag; null when not
    // known). Given, and the file's prepaid amount is more (a reminder or a correction made of one
    // already holds payments), the reminder's prepaid amount is it and the payments.
    QString invoicePrepaid;
};

struct Result {
    QString role;     // "production"; "test" for the level "test" and for a test invoice
    QString level;    // "1", "2" or "3"
    QString invoiceId;
    QString fileName; // [TEST_][prefix]Reminder<level>_Orig_<invoice number, 8 digits or 9>.xml
    QString text;     // UTF-8 when written
    // The message on a remark with a character XML does not allow; the text must then not be
    // written.
    QString invalidCharacter;
    // The message when the invoice's prepaid amount and the payments leave nothing due: no text
    // is built.
    QString nothingDue;
};

Result build(const Input &input);

// The invoice's state in the practice database, for the refusal of a reminder.
using InvoiceState = Platform::ReminderState;
// The number of the invoice in the database: the digits after the last "_" of the invoice id.
QString invoiceNumber(const QString &invoiceId);
// Why no reminder may be made for the invoice ("" when one may): not in the database, cancelled,
// or paid (marked paid, or paid at least its total).
inline QString refusal(const QString &number, const InvoiceState &state)
{
    return Platform::reminderRefusal(number, state);
}

} // namespace ReminderXml
