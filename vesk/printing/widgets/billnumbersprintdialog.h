// The dialog that asks which stored invoices to print or save, by number, and which documents.
#pragma once

#include <QString>

// Modal dialog "Rechnungen drucken" / "Rechnungen als PDF-Dateien ablegen" with the numbers line
// filled with `numbers`; on OK hands the expanded numbers and the choices to chooseExportFolder.
// A number range reaching beyond the highest stored invoice is refused with a notice and the
// dialog comes back, as it does for text that is no list of numbers.
void billNumbersPrintDialog(bool saveAsFiles, const QString &numbers);
