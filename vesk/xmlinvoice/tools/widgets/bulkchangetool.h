// The tool "Rechnungsdaten ändern": sets the tiers mode of many stored invoices at once, chosen by
// invoice or patient numbers under law, reason and canton conditions, after two confirmations.
#pragma once

#include <QString>

class QWidget;

namespace BulkChangeTool {

// Runs the dialog cycle until it is cancelled or the change was made.
void run(QWidget *parent);

// The texts of the dialog's information label.
QString warningText();
QString errorText(const QString &message);

} // namespace BulkChangeTool
