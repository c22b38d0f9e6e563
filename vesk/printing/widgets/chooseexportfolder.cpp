/*
 * Sends the stored PDFs of a list of invoices either into one folder or to printers. Both ways
 * begin alike: the choice texts become document kinds, the numbers are sorted, and what does not
 * count is dropped before the user is asked for a folder or a printer. Saving hands the whole list
 * to InvoiceFileSaver; printing walks it here, number by number and kind by kind, and marks an
 * invoice after a job without error. One database connection serves the run, and cancelling is
 * noticed between steps. Printing failures are gathered and shown together at the end.
 */
#include "chooseexportfolder.h"

#include "invoicecount.h"
#include "invoicefilesaver.h"
#include "listboxes.h"
#include "messagesink.h"
#include "practicedatabase.h"
#include "printboxes.h"
#include "printsupport.h"
#include "progressbar.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "storeddocuments.h"
#include "storedinvoiceprinter.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopWidget>
#include <QFileDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace ChooseExportFolder {

namespace {
// The static inside starts as an empty function, which chooseFolder reads as "no replacement".
// Returning a reference lets setFolderChooser both read and overwrite it.
FolderChooser &chooserHook()
{
    static FolderChooser c;
    return c;
}
} // namespace

FolderChooser setFolderChooser(FolderChooser chooser)
{
    // Copied before the overwrite, so the caller can pass it back later and restore the state it
    // found.
    FolderChooser previous = chooserHook();
    chooserHook() = std::move(chooser);
    return previous;
}

} // namespace ChooseExportFolder

namespace {

// An empty result means cancelled, from the replacement as well as from the dialog;
// chooseExportFolder then ends without saving.
QString chooseFolder()
{
    if (ChooseExportFolder::chooserHook())
        return ChooseExportFolder::chooserHook()();
    QFileDialog dialog(nullptr, QStringLiteral("Ordner für die Ablage der Dateien auswählen"),
                       programFolder(), QStringLiteral("Ordner (*)"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // The button loop below depends on this: a native dialog would have no QPushButton children to
    // find and widen.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Auswählen"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Abbrechen"));
    const QList<QPushButton *> buttons = dialog.findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        b->setCursor(Qt::PointingHandCursor);
        // Widens a button only when its text needs it: a text 70 pixels wide asks for 80, so a
        // button of 75 is fixed at 80 and one of 90 stays as it is.
        const int w = b->fontMetrics().horizontalAdvance(b->text()) + 10;
        if (b->width() < w)
            b->setFixedWidth(w);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

// The print dialog over a never shown 400 x 400 anchor centred on the screen.
bool runPrintDialog(QPrinter &printer)
{
    // Declared before the dialog, whose parent it is: locals are destroyed in reverse order, so
    // the dialog is gone before the anchor would try to delete it as a child.
    QWidget anchor(nullptr, Qt::FramelessWindowHint);
    anchor.resize(400, 400);
    // Half the anchor's size is taken off the centre: on a 1920 x 1080 screen at the origin the
    // centre is (959, 539) and the anchor goes to (759, 339).
    if (QScreen *screen = QGuiApplication::primaryScreen())
        anchor.move(screen->geometry().center() - QPoint(200, 200));
    QPrintDialog dialog(&printer, &anchor);
    return Platform::PrintSupport::instance().execDialog(dialog);
}

// Whether invoice `number` counts now (Platform::invoiceCounts): a cancelled invoice and a number
// without an invoice go into no series. Of two rows of one number (never written so) the one that
// counts.
enum class Counting { Counts, Cancelled, NoInvoice, Unread };
Counting countingOf(PSQLiteDatabase *db, qint64 number)
{
    // The sort on the selected value decides which of two rows LIMIT 1 keeps; without it the
    // database could return either.
    const QStringList row = db->firstRow(
        QStringLiteral("SELECT %1 FROM r_vesk WHERE nr = ? ORDER BY 1 LIMIT 1;")
            .arg(Platform::invoiceCancelledSql(QStringLiteral("r_vesk"))),
        {number});
    // Looked at before the row, because a failed query also gives an empty row and would pass for
    // a missing invoice.
    if (!db->lastError().isEmpty())
        return Counting::Unread;
    if (row.isEmpty())
        return Counting::NoInvoice;
    return Platform::invoiceCounts(row.value(0)) ? Counting::Counts : Counting::Cancelled;
}

// The invoices of the series that count, in order; *cancelled the cancelled ones among them.
// False when the database could not be read (said here): then nothing is printed or saved.
bool countingInvoices(PSQLiteDatabase *db, QList<qint64> *numbers, QList<qint64> *cancelled)
{
    // Filled apart from *numbers, which is replaced only after the last invoice was read: after a
    // false return the caller's list is unchanged, though *cancelled may already hold entries. The
    // order of the input is kept.
    QList<qint64> counting;
    for (qint64 number : qAsConst(*numbers)) {
        const Counting c = countingOf(db, number);
        if (c == Counting::Unread) {
            Messages::show(QStringLiteral(" Die Rechnungen konnten nicht gelesen werden: ") + db->lastError()
                               + QStringLiteral(". Es wird nichts gedruckt oder abgelegt. "),
                           0);
            return false;
        }
        // A number without an invoice matches neither branch. Of 11 (counts), 12 (cancelled) and
        // 13 (no invoice), *numbers keeps 11 and *cancelled gets 12.
        if (c == Counting::Counts)
            counting << number;
        else if (c == Counting::Cancelled)
            *cancelled << number;
    }
    *numbers = counting;
    return true;
}

QString numberList(const QList<qint64> &numbers)
{
    QStringList texts;
    for (qint64 n : numbers)
        texts << QString::number(n);
    return texts.join(QStringLiteral(", "));
}

// For the end of a full run: the window stays another 1.5 seconds. The timer holds a guarded
// pointer, so a window deleted in the meantime is found as null and left alone.
void closeLater(progressBar *progress)
{
    QPointer<progressBar> p(progress);
    QTimer::singleShot(1500, [p] {
        if (p)
            p->deleteLater();
    });
}

} // namespace

void chooseExportFolder(bool saveAsFiles, const QList<qint64> &numbersIn,
                        const QString &documentChoice, const QString &referenceChoice,
                        bool promptForSlip, bool slipTray)
{
    const QList<int> kinds = StoredDocuments::kindsOfChoice(documentChoice, referenceChoice);
    if (kinds.isEmpty())
        return;
    // Sorted as a copy, since the parameter is const. Duplicates stay in, so a number given twice
    // is handled twice.
    QList<qint64> numbers = numbersIn;
    std::sort(numbers.begin(), numbers.end());

    std::unique_ptr<PSQLiteDatabase> db(new PSQLiteDatabase);
    if (!connectDatabase(db.get()))
        return;
    // Every series leaves out what does not count: a cancelled invoice is neither printed with
    // its payment slip nor marked printed nor saved, whichever dialog chose it.
    QList<qint64> cancelled;
    // Placed before the folder and print dialogs, so nobody has to choose a target for a series
    // that turns out empty.
    if (!countingInvoices(db.get(), &numbers, &cancelled))
        return;
    if (!cancelled.isEmpty())
        Messages::show(QStringLiteral(" Stornierte Rechnungen werden nicht %1: Nr %2. ")
                           .arg(saveAsFiles ? QStringLiteral("abgelegt") : QStringLiteral("gedruckt"),
                                numberList(cancelled)),
                       numbers.isEmpty() ? 6000 : 10000);
    if (numbers.isEmpty()) {
        // When cancelled invoices were all there was, the notice above has already explained the
        // empty series; this one is for an empty input or for numbers without invoices.
        if (cancelled.isEmpty())
            Messages::show(QStringLiteral("Keine Rechnungen zum Drucken."), 4000);
        return;
    }

    QString folder;
    if (saveAsFiles) {
        folder = chooseFolder();
        if (folder.isEmpty())
            return;
        // The folder is passed on with a closing slash: "/data/out" becomes "/data/out/", while
        // the root "/" is left as it is.
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
    }

    // Has no parent, so each way out below must free it: delete while it has not been shown,
    // deleteLater once it has, closeLater after a full run.
    progressBar *progress = new progressBar;
    progress->setWindowModality(Qt::ApplicationModal);
    // A step is an invoice, not a document: two invoices with two printed documents each move the
    // bar to 1, 1, 2, 2.
    progress->setTotalSteps(numbers.size());
    if (saveAsFiles) {
        progress->setCaption(QStringLiteral("Speichern"));
        progress->setText(QStringLiteral("Die Daten der Rechnungen werden als pdf-Dateien gespeichert ..."));
    } else {
        progress->setCaption(QStringLiteral("Drucken"));
        progress->setText(QStringLiteral("Die Daten der Rechnungen werden zum Drucker gesandt ..."));
        progress->cancelButton()->setText(QStringLiteral("Druck abbrechen"));
    }

    if (saveAsFiles) {
        progress->setProgress(0);
        progress->show();
        // The callback reports a cancel by returning false; a result marked as stopped then ends
        // the run without a report.
        const InvoiceFileSaver::Result result = InvoiceFileSaver::save(
            db.get(), numbers, kinds, folder, [progress](int index, const QString &label) {
                if (progress->isCancelled())
                    return false;
                progress->setProgress(index);
                progress->setText(label);
                return true;
            });
        db->close();
        if (result.stopped) {
            progress->deleteLater();
            return;
        }
        closeLater(progress);
        Messages::show(InvoiceFileSaver::reportText(result, folder), result.complete() ? 20000 : 0);
        return;
    }

    QPrinter mainPrinter(QPrinter::HighResolution);
    // Comes before the dialog, so that the user starts from these settings and the choices made in
    // the dialog are the last to be applied.
    StoredInvoicePrinter::setUp(mainPrinter);
    if (!runPrintDialog(mainPrinter)) {
        delete progress;
        return;
    }
    // Stays null without slipTray; the printing loop takes that as "slips have no printer of their
    // own".
    std::unique_ptr<QPrinter> slipPrinter;
    if (slipTray) {
        // The answer is ignored, because the box only announces the second print dialog.
        // Cancelling that dialog ends the run before anything is printed.
        ListBoxes::ask({nullptr, ListBoxes::Information,
                        QStringLiteral("Drucker + Druckfach für Einzahlungsschein"),
                        QStringLiteral("Bitte wählen Sie im nächsten Dialog den Drucker und die "
                                       "Druckschublade für den Bedruck des Einzahlungsscheins aus."),
                        {QStringLiteral("OK")}, 0});
        slipPrinter.reset(new QPrinter(QPrinter::HighResolution));
        StoredInvoicePrinter::setUp(*slipPrinter);
        if (!runPrintDialog(*slipPrinter)) {
            delete progress;
            return;
        }
    }

    progress->setProgress(0);
    progress->show();
    QCoreApplication::processEvents();
    QStringList failed;
    // Printed to a file, each document gets a file of its own: one file would keep only the last.
    StoredInvoicePrinter::FileSeries series;
    // The series object lives outside the loop because it remembers the last file number: with
    // "bills.pdf" chosen and no earlier files of that name, the documents become bills_001.pdf,
    // bills_002.pdf and so on.
    for (int i = 0; i < numbers.size(); ++i) {
        // Every number lets the window breathe and "Druck abbrechen" stop the run, also a number
        // without an invoice.
        QCoreApplication::processEvents();
        if (progress->isCancelled()) {
            progress->deleteLater();
            return;
        }
        const QString number = QString::number(numbers.at(i));
        // Asked again for each invoice: one cancelled while the series prints is not printed.
        const Counting counting = countingOf(db.get(), numbers.at(i));
        // Costs only this invoice: it is listed once, none of its kinds is tried, and the run goes
        // on. In the first check an unreadable invoice ended everything.
        if (counting != Counting::Counts) {
            failed << QStringLiteral("Rechnung Nr. ") + number
                          + (counting == Counting::Unread
                                 ? QStringLiteral(": nicht lesbar (") + db->lastError() + QLatin1Char(')')
                                 : QStringLiteral(": inzwischen storniert oder gelöscht"));
            continue;
        }
        for (int kind : kinds) {
            const StoredDocuments::Document doc = StoredDocuments::load(db.get(), number, kind);
            if (!doc.found)
                continue;
            // No question is asked when slips have their own printer or are the only kind. Answer
            // 1 skips just this slip; 2, or -1 for a closed box, ends the whole series.
            if (kind == StoredDocuments::Slip && promptForSlip && !slipTray && kinds.size() > 1) {
                const int answer = PrintBoxes::askInsertSlip(number, mainPrinter.copyCount());
                if (answer == 1)
                    continue;
                if (answer != 0) {
                    progress->deleteLater();
                    return;
                }
            }
            if (!doc.valid)
                continue;
            // The last look before the job. A cancel pressed during the processEvents below is
            // noticed only after this document.
            if (progress->isCancelled()) {
                progress->deleteLater();
                return;
            }
            const QString title = StoredDocuments::jobTitle(number, kind, doc.pages);
            progress->setProgress(i + 1);
            progress->setText(title + QStringLiteral(": wird zum Drucker gesandt ..."));
            QCoreApplication::processEvents();
            // The second printer gets a slip only beside other kinds and without prompting; a run
            // of slips alone stays on the main printer.
            const bool toSlipPrinter = kind == StoredDocuments::Slip && slipPrinter
                                       && !promptForSlip && kinds.size() > 1;
            const QString error =
                series.printJob(toSlipPrinter ? *slipPrinter : mainPrinter, doc.pdf, title);
            // Skips the marking for this document only. The other kinds of the invoice are still
            // tried, and one that prints sets the mark.
            if (!error.isEmpty()) {
                failed << title + QStringLiteral(": ") + error;
                continue;
            }
            QString dbError;
            if (!StoredDocuments::markPrinted(db.get(), number, &dbError))
                failed << title + QStringLiteral(": gedruckt, aber nicht als gedruckt markiert (")
                              + dbError + QLatin1Char(')');
        }
    }
    db->close();
    closeLater(progress);
    // Filled only by jobs whose printer had an output file name, so printing on paper shows no
    // such notice.
    if (!series.written().isEmpty())
        Messages::show(QStringLiteral(" Jedes Dokument ist in einer eigenen Datei gespeichert:\n")
                           + series.written().join(QLatin1Char('\n')) + QLatin1Char(' '),
                       20000);
    if (!failed.isEmpty())
        Messages::show(QStringLiteral(" Nicht gedruckt (die Rechnungen bleiben als nicht gedruckt "
                                      "markiert):\n")
                           + failed.join(QLatin1Char('\n')) + QLatin1Char(' '),
                       10000);
}
