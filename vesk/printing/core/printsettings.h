// Settings of invoice printing in vesk.ini: the six print presets ([Rechnungsdruck]) and the
// payment-slip paper ([ESR_Druck]).
#pragma once

#include <QString>
#include <QStringList>

namespace PrintSettings {

// Button_1 .. Button_6 of [Rechnungsdruck] in programFolder() + "vesk.ini", white space
// simplified and blanks removed; the six defaults when the file cannot be read or all six are
// empty, else exactly what the file holds (empty ones stay empty).
QStringList presets();
QStringList defaultPresets();
// The caption of a print button for a preset: ";" and "/" count as ",", blanks are dropped and
// the items are joined with " / " ("Orig+,Kopie+,EZ" gives "Orig+ / Kopie+ / EZ").
QString buttonCaption(const QString &preset);

// How the search-and-print window fits a stored document into its view, by [PDF-Viewer]: 1 the
// page width (Auto "ein", "on", "yes" or "1" in any case, a missing Auto, or vesk.ini not
// readable), 2 the whole page (Auto otherwise and view exactly "FitHV"), else 1.
int viewerFitMode();

// [ESR_Druck]: where the payment slip is printed.
struct SlipPaper
{
    QString printerName;  // Druckername, trimmed
    int tray = -1;        // Druckerfach as a number (text that is no number gives 0); -1 when empty
    bool askToInsert = false; // EinlegenMeldung "ja" (any case)

    bool separatePrinter() const { return tray >= 0; }
};
SlipPaper slipPaper();

// Writes the three keys; false (nothing written) when vesk.ini cannot be read.
bool writeSlipPaper(const QString &printerName, const QString &tray, const QString &askToInsert);

} // namespace PrintSettings
