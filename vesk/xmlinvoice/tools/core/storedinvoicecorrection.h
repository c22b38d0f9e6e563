// Correction of a stored invoice from the XML batch: the dialog's lines built from the check
// entries of the fill operation, and the write-back of the corrected values into the invoice's
// archive rows.
#pragma once

#include "recorddeletions.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class PSQLiteDatabase;

namespace StoredInvoiceCorrection {

enum class LineKind { Title, Text, Number, Date, Choice };

// One line of the correction dialog. A title carries only its label; an input line carries the
// field number as key, its current value and, for a choice, the items.
struct Line
{
    LineKind kind = LineKind::Title;
    QString label;
    QString value;
    QStringList items;
    QString key;
};

// The lines for the check entries (key "field_group", value {label, value}): per group, in the
// order the groups first appear in key order, a title and the lines of the entries whose key
// contains the group text. An entry with a field number this tool cannot write adds no line.
QList<Line> dialogLines(const QMap<QString, QStringList> &checkEntries);

// Whether the tool knows how to write this field number back.
bool isCorrectableField(const QString &field);

// The red table of missing data shown in the dialog.
QString missingDataTable(int invoiceNumber, const QString &entries);

// What the dialog saw of the invoice: the deletions recorded before it read the invoice, and
// the stored values of the columns the correction writes ("table.column" -> the column's values
// in row order). The write refuses when the number was freed since (it may now name another
// invoice) or one of these columns changed; a change of any other column (a payment, the sent
// or printed marks) is no conflict.
struct ReadInvoice
{
    RecordDeletions::Stamp stamp;
    QMap<QString, QStringList> columns;
    bool ok = false; // false when the rows could not be read: nothing is written then
};

// Reads the invoice on an open connection, the stamp first.
ReadInvoice read(PSQLiteDatabase *db, int invoiceNumber);
// The same on a connection of its own (connectDatabase); *noDatabase when it did not open.
ReadInvoice read(int invoiceNumber, bool *noDatabase);

enum class Outcome {
    Written,    // every statement succeeded and was committed
    NotFound,   // no r_vesk row for the number (the invoice undone or deleted); nothing written
    Freed,      // the number was freed after the read and may name another invoice; nothing written
    Changed,    // the invoice's stored rows are no longer those read; nothing written
    Refused,    // a value the stored invoice cannot take (another law); error names it; nothing written
    NoDatabase, // the practice database did not open; nothing written
    Failed      // a statement failed; everything was rolled back
};

struct Result
{
    Outcome outcome = Outcome::Failed;
    QString error; // the database's error text when Failed, the German reason when Refused
    // When Changed: the field numbers whose stored values changed, and the invoice as it is now
    // stored under the stamp of the first read. Taken as the new base, the next write saves,
    // unless the number is freed in the meantime.
    QStringList changedFields;
    ReadInvoice stored;
};

// Writes the dialog's values (field number -> the line's text, dates as yyyyMMdd) into the
// archive rows of the invoice on an open connection, all in one transaction, and only when the
// invoice is still the one read (`shown`), checked inside the transaction; a field not in the
// map is left as it is stored (the dialog passes only the lines the user changed). Values are
// bound, never put into the SQL text. Field 10051 changes only the biller's therapist row (the row
// the XML filling takes the sender from), never the provider's; an empty sex (12605) leaves the
// stored sex as it is. Shows nothing.
// The stored invoice's service rows are priced under its law (tax-point values differ by law):
// a value of 16000 naming another law than the stored one is refused (Outcome::Refused, with
// lawChangeRefusal's text), nothing written. The same law under another spelling is written.
Result write(PSQLiteDatabase *db, int invoiceNumber, const QMap<QString, QString> &values,
             const ReadInvoice &shown);
// The same on a connection of its own (connectDatabase, which shows its notice on failure).
Result write(int invoiceNumber, const QMap<QString, QString> &values, const ReadInvoice &shown);

// The law a stored zahl_gesetz code stands for, as the filling reads it: "1" uvg, "2" ivg,
// "3" mvg, "4" vvg, anything else kvg.
QString lawOfCode(const QString &code);

// Why a correction of the law (field 16000, the dialog's text) cannot be written over a stored
// invoice whose law code is storedCode; empty when the text names the stored law.
QString lawChangeRefusal(int invoiceNumber, const QString &storedCode, const QString &chosen);

// Whether the line of the field shows a value the filling took from the batch settings, not
// from the stored invoice: its check entry carries "Einstellung" as third item (the sender EAN
// 10051 set in the XML batch options).
bool shownFromSettings(const QMap<QString, QStringList> &checkEntries, const QString &field);

// The changed values that can be written back: a value shown from the settings is taken out
// (writing it into the archive would overwrite the biller's and provider's own numbers); the
// returned text names each one for the user, empty when none was taken out.
QString withoutSettingsValues(const QMap<QString, QStringList> &checkEntries,
                              QMap<QString, QString> *values);

// The ESR coding line with the participant number replaced, or the stored line unchanged when
// the number does not have nine characters or the line's part after "+" is ten or more
// characters long.
QString esrWithParticipant(const QString &codingLine, const QString &participant);

} // namespace StoredInvoiceCorrection
