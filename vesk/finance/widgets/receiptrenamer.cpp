// Renaming scanned settlement receipts.
#include "receiptrenamer.h"

#include "financelists.h"
#include "listboxes.h"
#include "programfolder.h"
#include "receiptrenaming.h"

#include <QFileDialog>
#include <QTextBrowser>

// Asks for two folders, lists the receipts of the second in a report window and renames them once
// the user agrees. The overload without arguments only collects the folders; the other one does
// the listing, the question and the renaming. One window serves both steps: the preview text is
// replaced by the result.
void postFinanceRenameFiles()
{
    const QString settlements = QFileDialog::getExistingDirectory(
        nullptr, QStringLiteral("Wählen Sie das Verzeichnis für erfassten Abrechnungen aus:"),
        programFolder() + QStringLiteral("postfinance/abrech"));
    if (settlements.isEmpty())
        return;
    const QString receipts = QFileDialog::getExistingDirectory(
        nullptr, QStringLiteral("Wählen Sie das Verzeichnis der gescannten Belege aus:"),
        programFolder() + QStringLiteral("postfinance/belege_abrech"));
    if (receipts.isEmpty())
        return;
    postFinanceRenameFiles(settlements, receipts);
}

QTextBrowser *postFinanceRenameFiles(const QString &settlementFolder, const QString &receiptFolder)
{
    auto *report = new QTextBrowser;
    // The window has no parent and the menu overload drops the returned pointer, so closing it is
    // what frees it.
    report->setAttribute(Qt::WA_DeleteOnClose);
    QPalette p = report->palette();
    p.setColor(QPalette::Base, QColor(245, 240, 255));
    report->setPalette(p);
    report->resize(900, 1200);
    QString preview;
    // Escaped because setHtml() would read a "&" or "<" in a path as markup.
    for (const QString &path : Bookkeeping::receiptFiles(receiptFolder))
        preview += path.toHtmlEscaped() + QStringLiteral("<br>");
    report->setHtml(preview);
    report->show();

    ListBoxes::Box box;
    box.icon = ListBoxes::Question;
    box.title = QStringLiteral("Dateien umbenennen");
    box.text = QStringLiteral("Wollen Sie weiterfahren?");
    box.buttons = QStringList{QStringLiteral("Ja"), QStringLiteral("Nein")};
    box.defaultButton = 0;
    box.escapeButton = 1;
    // The answer is an index into buttons: 0 is "Ja", anything else ends here before a file is
    // renamed.
    if (ListBoxes::ask(box) != 0) {
        delete report;
        return nullptr;
    }
    report->setHtml(Bookkeeping::renameReceipts(settlementFolder, receiptFolder, financePdfText));
    return report;
}
