// The dialog that asks which stored invoices to print or save, by number, and which documents.
#pragma once

#include <QList>
#include <QString>

class PInputLines;

// Modal dialog "Rechnungen drucken" / "Rechnungen als PDF-Dateien ablegen" with the numbers line
// filled with `numbers`; on OK hands the expanded numbers and the choices to chooseExportFolder.
// A number range reaching beyond the highest stored invoice is refused with a notice and the
// dialog comes back, as it does for text that is no list of numbers.
void billNumbersPrintDialog(bool saveAsFiles, const QString &numbers);

// The lines every series dialog shares after its own: "Ganz/teilweise" (the documents and the six
// print sets), "Original/Kopie/Beleg" and, when printing, "EZ-Papierbogen".
void addSeriesChoiceLines(PInputLines *form, bool saveAsFiles);
// The help about those lines, appended to each series dialog's own help.
QString seriesHelpTail(bool saveAsFiles);
// Hands the numbers and the choices of those lines (the first at input line firstLine) to
// chooseExportFolder.
void runSeriesChoices(const PInputLines *form, int firstLine, bool saveAsFiles,
                      const QList<qint64> &numbers);
