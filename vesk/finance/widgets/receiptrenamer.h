// The bookkeeping menu's renaming of scanned settlement receipts, with its report window.
#pragma once

#include <QString>

class QTextBrowser;

// Asks for the folder of settlement files and the folder of receipts, shows the receipts in
// pairing order and asks "Wollen Sie weiterfahren?"; then renames and shows the report. A
// cancelled folder dialog ends it without touching any file.
void postFinanceRenameFiles();

// The same without the folder dialogs; returns the report window (shown, deleted when closed),
// or null when the question was answered "Nein".
QTextBrowser *postFinanceRenameFiles(const QString &settlementFolder, const QString &receiptFolder);
