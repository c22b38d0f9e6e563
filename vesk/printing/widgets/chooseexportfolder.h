// Printing the stored documents of a series of invoices, or saving them as PDF files.
#pragma once

#include <QList>
#include <QString>

#include <functional>

// Prints (saveAsFiles false) or saves the chosen documents of every invoice number, in ascending
// order: see StoredDocuments::kindsOfChoice for the choice texts. The one series printer of every
// series dialog: only invoices that count (Platform::invoiceCounts) go in, whichever dialog chose
// the numbers; the cancelled ones are named in a notice, a number without an invoice is passed
// over, and while printing each invoice is asked again before its documents. Printing asks for the printer
// in the print dialog (and, with slipTray, for a second printer for the payment slips), shows a
// progress window with "Druck abbrechen", and marks an invoice as printed (r_vesk.protect) only
// after a job of it really printed; failed jobs are named in a notice at the end. Saving asks
// for a folder and writes the files named by StoredDocuments::fileName, leaving protect alone.
void chooseExportFolder(bool saveAsFiles, const QList<qint64> &numbers,
                        const QString &documentChoice, const QString &referenceChoice,
                        bool promptForSlip, bool slipTray);

namespace ChooseExportFolder {
// Replaces the folder chooser: returns the folder, or "" for a cancelled chooser. For tests;
// an empty function restores the dialog. Returns the previous one.
using FolderChooser = std::function<QString()>;
FolderChooser setFolderChooser(FolderChooser chooser);
} // namespace ChooseExportFolder
