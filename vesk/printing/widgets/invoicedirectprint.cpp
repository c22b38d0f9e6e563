/*
 * Prints the stored PDFs of one invoice without a print dialog, and lets the user set where the
 * payment slip's paper comes from. The two functions meet only in the stored settings:
 * optionPrintEZ writes them, printInvoiceDocuments reads them at the start of each run. A run
 * turns the caption into document kinds and sets up one or two printers. Then, for each kind, it
 * checks that the number was not freed, loads the document, asks for a slip sheet if needed,
 * prints and marks.
 */
#include "invoicedirectprint.h"

#include "dialoginput.h"
#include "invoicearchiveremoval.h"
#include "messagesink.h"
#include "pinputlines.h"
#include "practicedatabase.h"
#include "printboxes.h"
#include "printsettings.h"
#include "printsupport.h"
#include "progressbar.h"
#include "psqlitedatabase.h"
#include "storeddocuments.h"
#include "storedinvoiceprinter.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>

#include <memory>

void printInvoiceDocuments(const QString &number, const QString &caption,
                           const RecordDeletions::Stamp &listed)
{
    // Both "" and " / " split into an empty list, and the run ends before settings or database are
    // touched.
    if (caption.split(QStringLiteral(" / "), Qt::SkipEmptyParts).isEmpty())
        return;
    const PrintSettings::SlipPaper paper = PrintSettings::slipPaper();
    const QList<int> kinds = StoredDocuments::kindsOfCaption(caption);
    if (kinds.isEmpty())
        return;
    std::unique_ptr<PSQLiteDatabase> db(new PSQLiteDatabase);
    if (!connectDatabase(db.get()))
        return;

    // Guarded because the loop runs events: if the window is destroyed meanwhile the pointer turns
    // null, which the loop treats as a cancel.
    QPointer<progressBar> progress = new progressBar;
    progress->setObjectName(QStringLiteral("Drucken"));
    progress->setCaption(QStringLiteral("Drucken"));
    progress->setWindowModality(Qt::ApplicationModal);
    progress->setText(QStringLiteral("Die Daten der Rechnung werden zum Drucker gesandt ..."));
    progress->cancelButton()->setText(QStringLiteral("Druck abbrechen"));
    // A step is a document kind here. A kind that is not stored leaves its step out: of three with
    // the second missing, the bar goes to 1, then 3.
    progress->setTotalSteps(kinds.size());
    progress->setProgress(0);
    progress->show();
    QCoreApplication::processEvents();

    QPrinter mainPrinter(QPrinter::HighResolution);
    StoredInvoicePrinter::setUp(mainPrinter);
    std::unique_ptr<QPrinter> slipPrinter;
    if (paper.separatePrinter()) {
        slipPrinter.reset(new QPrinter(QPrinter::HighResolution));
        StoredInvoicePrinter::setUp(*slipPrinter, paper.printerName);
        // The tray is the number optionPrintEZ stored, cast back to Qt's enum. It is set after
        // setUp has selected the printer it belongs to.
        slipPrinter->setPaperSource(QPrinter::PaperSource(paper.tray));
    }
    // A caption that names the slip alone prints it without the question, even when the setting
    // asks for it.
    const bool ask = paper.askToInsert && !paper.separatePrinter() && kinds.size() > 1;

    QStringList failed;
    // For the exits in mid-run: the window goes without the delay of a full run. Captured by
    // reference, so it sees a pointer that has become null.
    auto endNow = [&progress] {
        if (progress)
            progress->deleteLater();
    };
    for (int i = 0; i < kinds.size(); ++i) {
        const int kind = kinds.at(i);
        if (!db->open()) {
            endNow();
            return;
        }
        // Asked before each job: the number may have been freed and given to the next invoice
        // since the window read it, and that invoice is another patient's.
        bool read = false;
        const bool freed = invoiceNumberFreedSince(listed, db.get(), number, &read);
        // A question that could not be answered stops the run just like a freed number; only a
        // clear "not freed" lets the job go on.
        if (freed || !read) {
            // Copied before the connection is closed, while the text still belongs to the failed
            // read.
            const QString readError = db->lastError();
            db->close();
            endNow();
            Messages::show(
                freed ? QStringLiteral(" Die Rechnung Nr. %1 wurde rückgängig gemacht oder gelöscht, "
                                       "seit sie hier angezeigt wurde; ihre Nummer kann jetzt einer "
                                       "anderen Rechnung gehören. Es wurde nichts gedruckt. Bitte "
                                       "die Rechnung neu suchen. ")
                                  .arg(number)
                      : QStringLiteral(" Die Rechnung Nr. %1 wurde nicht gedruckt: die gelöschten "
                                       "Rechnungen konnten nicht gelesen werden (%2). ")
                                  .arg(number, readError),
                10000);
            return;
        }
        const StoredDocuments::Document doc = StoredDocuments::load(db.get(), number, kind);
        if (!doc.found)
            continue;
        if (kind == StoredDocuments::Slip && ask) {
            // The copy count is passed on because two copies need two sheets. Answer 1 leaves out
            // the slip and goes on; any other answer but 0 ends the run.
            const int answer = PrintBoxes::askInsertSlip(number, mainPrinter.copyCount());
            if (answer == 1)
                continue;
            if (answer != 0) {
                endNow();
                return;
            }
        }
        if (!doc.valid)
            continue;
        // Also protects the calls on the window just below. After the processEvents there it is
        // not used again until the next document has passed this test.
        if (!progress || progress->isCancelled()) {
            endNow();
            return;
        }
        const QString title = StoredDocuments::jobTitle(number, kind, doc.pages);
        progress->setProgress(i + 1);
        progress->setText(title + QStringLiteral(": wird zum Drucker gesandt ..."));
        QCoreApplication::processEvents();
        // A slip printer takes the slip even when it is the only document, unlike in the series
        // printing.
        QPrinter &printer = kind == StoredDocuments::Slip && slipPrinter ? *slipPrinter : mainPrinter;
        const QString error = StoredInvoicePrinter::printJob(printer, doc.pdf, title);
        // Goes past the marking, so a failed job sets no mark, while one set by an earlier
        // document of this run stays.
        if (!error.isEmpty()) {
            failed << title + QStringLiteral(": ") + error;
            continue;
        }
        QString dbError;
        if (!StoredDocuments::markPrinted(db.get(), number, &dbError))
            failed << title + QStringLiteral(": gedruckt, aber nicht als gedruckt markiert (")
                          + dbError + QLatin1Char(')');
    }
    db->close();
    // The lambda holds its own copy of the guarded pointer, because the local one is gone when the
    // timer fires.
    QTimer::singleShot(1500, [progress] {
        if (progress)
            progress->deleteLater();
    });
    if (!failed.isEmpty())
        Messages::show(QStringLiteral(" Nicht gedruckt (die Rechnung bleibt als nicht gedruckt "
                                      "markiert):\n")
                           + failed.join(QLatin1Char('\n')) + QLatin1Char(' '),
                       10000);
}

// Each completed choice writes all three settings at once, so choosing one way clears what another
// had stored. Cancelling either dialog writes nothing and keeps the old settings.
void optionPrintEZ(QWidget *parent)
{
    dialogInput dialog(parent);
    dialog.setWindowTitle(QStringLiteral("ESR-Papier bedrucken"));
    dialog.buttonOk->setText(QStringLiteral("OK, weiter"));
    dialog.moreText = QStringLiteral("Hilfe >>>");
    dialog.resize(380, 140);
    dialog.inputLines->addTitle(QStringLiteral("Einzahlungsschein"));
    dialog.inputLines->addComboLine(QStringLiteral("ESR-Papierbogen"),
                                    {QString(), QStringLiteral("zum Einlegen auffordern"),
                                     QStringLiteral("aus separatem Druckfach beziehen")},
                                    0);
    dialog.inputLines->setForbidCopyPaste(true);
    auto *help = new QTextBrowser;
    help->setStyleSheet(QStringLiteral("background-color: rgb(245,240,255);"));
    help->setHtml(QStringLiteral(
        "<hr><b>Hilfe:</b><br><br>Mit diesem Dialog können Sie einstellen, wo der Einzahlungsschein "
        "gedruckt werden soll:<br><br>Sie können auswählen, ob beim Bedruck des "
        "Einzahlungsschein-Papierbogens eine Aufforderung zum Einlegen von diesem in die "
        "Standardschublade des Standarddruckers erscheinen soll oder ob Sie den "
        "Einzahlungsschein-Papierbogen in einem anderen Drucker oder in einer anderen Schublade "
        "haben. Wenn Sie die Auswahl leer lassen, erfolgt der Druck des Einzahlungsscheins aus dem "
        "Standardschublade des Standarddruckers.<br><br>Wenn Sie ein separates Druckfach "
        "ausgewählt haben, dann wählen Sie beim nächsten Druckdialog den Drucker und die Schublade "
        "aus. Klicken Sie beim Druckdialog dann auf 'Drucken'. Das Programm wird dann nicht "
        "drucken, aber in Zukunft den Einzahlungsschein gemäss diesen Druckeinstellungen drucken."));
    dialog.addExtension(help);
    if (dialog.exec() != 1)
        return;
    const QString choice = dialog.inputLines->text(0);
    if (choice.contains(QLatin1String("Druckfach"))) {
        // Only carries the choice: nothing is printed on it, the dialog sets its name and tray,
        // and these are stored.
        QPrinter printer(QPrinter::ScreenResolution);
        Platform::PrintSupport::instance().selectPrinter(printer, QString());
        QWidget anchor(nullptr, Qt::FramelessWindowHint);
        anchor.resize(400, 400);
        if (QScreen *screen = QGuiApplication::primaryScreen())
            anchor.move(screen->geometry().center() - QPoint(200, 200));
        QPrintDialog printDialog(&printer, &anchor);
        if (!Platform::PrintSupport::instance().execDialog(printDialog))
            return;
        // The tray is kept as the number of Qt's enum value; the empty last text switches the
        // request to insert a sheet off.
        PrintSettings::writeSlipPaper(Platform::PrintSupport::instance().printerName(printer),
                                      QString::number(int(printer.paperSource())), QString());
    } else if (choice.contains(QLatin1String("Einlegen"), Qt::CaseInsensitive)) {
        PrintSettings::writeSlipPaper(QString(), QString(), QStringLiteral("Ja"));
    } else {
        // Reached by the empty entry: with all three cleared, the slip prints on the main printer
        // without a question.
        PrintSettings::writeSlipPaper(QString(), QString(), QString());
    }
}
