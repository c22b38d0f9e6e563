// The period and not-sent series dialogs.
#include "seriesprintdialogs.h"

#include "billnumbersprintdialog.h"
#include "dialoginput.h"
#include "invoiceseries.h"
#include "messagesink.h"
#include "pinputlines.h"
#include "practicedatabase.h"
#include "psqlitedatabase.h"

#include <QApplication>
#include <QTextBrowser>

namespace {

// Runs the two series dialogs, one for a date range and one for invoices not yet sent. Each dialog
// is built on the stack with its caption, its choice lines and a help text, and is then shown
// modally. After OK a database is opened just long enough to read the matching invoice numbers.
// These go with the still living form to runSeriesChoices, which is told at which line the choices
// begin. Cancelling, a failed connection or an empty number list ends the run before that.
void addSeriesDialogHelp(dialogInput *dialog, const QString &ownPart, bool saveAsFiles)
{
    auto *help = new QTextBrowser;
    help->setStyleSheet(QStringLiteral("background-color: rgb(245,240,255);"));
    help->setHtml(QStringLiteral("<hr><b>Hilfe:</b><br><br>") + ownPart
                  + seriesHelpTail(saveAsFiles));
    dialog->addExtension(help);
}

void prepareSeriesDialog(dialogInput *dialog, const QString &caption)
{
    dialog->setWindowTitle(caption);
    dialog->moreText = QStringLiteral("Hilfe >>>");
    dialog->buttonOk->setText(QStringLiteral("OK, weiter"));
    dialog->resize(380, 370);
}

} // namespace

void billPeriodPrintDialog(bool saveAsFiles)
{
    dialogInput dialog;
    prepareSeriesDialog(&dialog,
                        saveAsFiles
                            ? QStringLiteral("Rechnungen einer Zeitperiode als PDF-Dateien ablegen")
                            : QStringLiteral("Rechnungen einer Zeitperiode drucken"));
    PInputLines *form = dialog.inputLines;
    form->addTitle(QStringLiteral("Zeitperiode"));
    form->addDateLine(QStringLiteral("Von"), QString());
    form->addDateLine(QStringLiteral("Bis"), QString());
    addSeriesChoiceLines(form, saveAsFiles);
    form->setForbidCopyPaste(true);
    addSeriesDialogHelp(
        &dialog,
        QStringLiteral(
            "Mit diesem Dialog können Sie alle Rechnungen der von Ihnen bestimmten Zeitperiode "
            "hintereinander ausdrucken lassen.<br><br>Geben Sie das Datum 'von' und 'bis' für "
            "die Zeitperiode ein.<br><br>Wählen Sie dann aus, was pro Rechnung ausgedruckt "
            "werden soll, z.B. 'Ganze Rechnung mit EZ' oder nur Teile davon.<br><br>"),
        saveAsFiles);
    QDate from, to;
    // The same dialog is run again after a bad entry, so the user corrects the form instead of
    // starting over. Cancel leaves the function before a database is opened.
    for (;;) {
        dialog.setFocusFirstLine();
        if (dialog.exec() != 1)
            return;
        from = form->date(0);
        to = form->date(1);
        // Both ends may be the same day: 5 March to 5 March passes as a period of one day, while 5
        // March to 4 March asks again. An empty date is invalid and asks again too.
        if (from.isValid() && to.isValid() && to >= from)
            break;
        Messages::show(QStringLiteral(" Bitte geben Sie ein gültiges Datum 'Von' und 'Bis' ein "
                                      "('Bis' nicht vor 'Von'). "),
                       4000);
    }
    PSQLiteDatabase db{QString()};
    if (!connectDatabase(&db))
        return;
    // Override cursors are stacked by Qt, so each set needs its restore; an early return added
    // between the two would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QList<qint64> numbers = InvoiceSeries::periodNumbers(&db, from, to);
    db.close();
    QApplication::restoreOverrideCursor();
    if (numbers.isEmpty()) {
        Messages::show(QStringLiteral("Keine Rechnungen in dieser Zeitperiode."), 4000);
        return;
    }
    // The choice lines start at 2, behind "Von" and "Bis". A line added above them must raise this
    // number.
    runSeriesChoices(form, 2, saveAsFiles, numbers);
}

void billNotSentPrintDialog(bool saveAsFiles)
{
    dialogInput dialog;
    prepareSeriesDialog(&dialog,
                        saveAsFiles
                            ? QStringLiteral("Nicht verschickte Rechnungen als PDF-Dateien ablegen")
                            : QStringLiteral("Nicht verschickte Rechnungen drucken"));
    PInputLines *form = dialog.inputLines;
    addSeriesChoiceLines(form, saveAsFiles);
    form->setForbidCopyPaste(true);
    addSeriesDialogHelp(
        &dialog,
        QStringLiteral(
            "Mit diesem Dialog können Sie alle noch nicht verschickten Rechnungen "
            "hintereinander ausdrucken lassen.<br><br>Wählen Sie aus, was pro Rechnung "
            "ausgedruckt werden soll, z.B. 'Ganze Rechnung mit EZ' oder nur Teile davon.<br><br>"),
        saveAsFiles);
    dialog.setFocusFirstLine();
    if (dialog.exec() != 1)
        return;
    PSQLiteDatabase db{QString()};
    if (!connectDatabase(&db))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QList<qint64> numbers = InvoiceSeries::notSentNumbers(&db);
    db.close();
    QApplication::restoreOverrideCursor();
    if (numbers.isEmpty()) {
        Messages::show(QStringLiteral("Keine Rechnungen, die noch nicht verschickt sind."), 4000);
        return;
    }
    runSeriesChoices(form, 0, saveAsFiles, numbers);
}
