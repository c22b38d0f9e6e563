// The dialog "Rechnung Nr … korrigieren" that the XML batch offers for an invoice with missing
// data, and the write-back of what the user corrected.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

class QWidget;
class dialogInput;

namespace StoredInvoiceCorrectionDialog {

// Builds the dialog from the check entries (not shown yet). missingEntries are the lines of the
// missing data, shown in a red table above the lines. Closing it after a line was changed asks
// first ("Ja" takes the corrections as "OK, korrigieren", "Abbrechen" keeps the dialog open).
dialogInput *build(QWidget *parent, int invoiceNumber, const QMap<QString, QStringList> &checkEntries,
                   const QString &missingEntries, const QString &missingDataText);

// Runs the dialog and writes the corrections into the invoice it read when it opened. True when
// they were written (the batch then does the invoice again); *noDatabase tells that the practice
// database did not open. A failed write is rolled back; a write is refused when the invoice was
// undone or deleted since (its number may already name another invoice) or changed elsewhere.
// Either is shown to the user naming the invoice, and the dialog stays open with the typing until
// the user closes it; it counts as not written.
bool run(QWidget *parent, int invoiceNumber, const QMap<QString, QStringList> &checkEntries,
         const QString &missingEntries, const QString &missingDataText, bool *noDatabase);

} // namespace StoredInvoiceCorrectionDialog
