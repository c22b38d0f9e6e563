/*
 * Asks for invoice numbers and for the parts of each invoice, then passes both on for printing or
 * for saving as PDF files. The typed text is checked for syntax and expanded against the numbers
 * stored in the database, and the dialog comes back until that succeeds, the user cancels or
 * nothing is left to do. The three functions outside the anonymous namespace build, explain and
 * read a shared block of choice lines. They depend on each other through the order and the wording
 * of those lines, so a change to one has to be carried into the others.
 */
#include "billnumbersprintdialog.h"

#include "chooseexportfolder.h"
#include "dialoginput.h"
#include "invoicenumbers.h"
#include "messagesink.h"
#include "pinputlines.h"
#include "practicedatabase.h"
#include "printsettings.h"
#include "psqlitedatabase.h"
#include "storeddocuments.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTextBrowser>

#include <memory>

namespace {

// Every stored invoice number, ascending; false when the database cannot be read (said there).
bool storedInvoices(QList<qint64> *numbers)
{
    std::unique_ptr<PSQLiteDatabase> db(new PSQLiteDatabase);
    if (!connectDatabase(db.get()))
        return false;
    bool ok = false;
    *numbers = StoredDocuments::storedNumbers(db.get(), &ok);
    // Shown before close(), while lastError() still belongs to the failed reading.
    if (!ok)
        Messages::show(QStringLiteral(" Die Rechnungsnummern konnten nicht gelesen werden: ")
                           + db->lastError() + QLatin1Char(' '),
                       6000);
    db->close();
    return ok;
}

QString helpText(bool saveAsFiles)
{
    return QStringLiteral(
               "<hr><b>Hilfe:</b><br><br>Mit diesem Dialog können Sie alle Rechnungen mit den von "
               "Ihnen "
               "bestimmten Nummern hintereinander ausdrucken lassen.<br><br>Die Nummern geben Sie "
               "mit "
               "folgender Syntax ein: 1-5,7,23,34-36 d.h. es werden die Rechnungen mit den Nummern "
               "1,2,3,4,5,7,23,34,35,36 gedruckt. Sie können also einzelne Rechnungsnummern mit "
               "Komma "
               "getrennt eintragen und mit einem Bindestrich Nummernfolgen setzen.<br><br>Wählen "
               "Sie dann "
               "aus, was pro Rechnung ausgedruckt werden soll, z.B. 'Ganze Rechnung mit EZ' oder "
               "nur Teile "
               "davon.<br><br>")
           + seriesHelpTail(saveAsFiles);
}

} // namespace

QString seriesHelpTail(bool saveAsFiles)
{
    QString t = QStringLiteral(
        "Wählen Sie im nächsten Feld aus, ob die Rechnung mit oder ohne Ref.nummer am "
        "unteren rechten Seitenrand angezeigt werden soll.<br><br>");
    // The slip paragraph is left out when saving, just as addSeriesChoiceLines then leaves out the
    // line it explains.
    if (!saveAsFiles)
        t += QStringLiteral(
            "Falls Sie auch den Druck vom Einzahlungsschein gewählt haben, dann können Sie zuletzt "
            "noch auswählen, ob beim Druck des Einzahlungsscheins eine Aufforderung zum Einlegen von "
            "diesem in die Standard-Druckschublade erscheinen soll oder ob sie den Einzahlungsschein "
            "in einer anderen Schublade des Druckers haben. Wenn Sie die Auswahl leer lassen, erfolgt "
            "der Druck des Einzahlungsscheins aus dem Standardfach.<br>");
    return t;
}

// Adds three input lines when printing and two when saving. Titles take no index, so
// runSeriesChoices finds the lines at firstLine, firstLine + 1 and firstLine + 2.
void addSeriesChoiceLines(PInputLines *form, bool saveAsFiles)
{
    form->addTitle(QStringLiteral("Welche Teile der Rechnung"));
    QStringList parts = {QStringLiteral("Ganze Rechnung mit EZ"), QStringLiteral("Ganze Rechnung ohne EZ"),
                         QStringLiteral("Nur Original"), QStringLiteral("Nur Kopie/Rückf.beleg"),
                         QStringLiteral("Nur Einzahlungsschein (EZ)")};
    // The print sets follow the five fixed entries, so index 0 preselects "Ganze Rechnung mit EZ"
    // whatever the sets are.
    parts << PrintSettings::presets();
    form->addComboLine(QStringLiteral("Ganz/teilweise"), parts, 0);
    form->addTitle(QStringLiteral("Referenznummer"));
    form->addComboLine(QStringLiteral("Original/Kopie/Beleg"),
                       {QStringLiteral("Mit Ref.nummer"), QStringLiteral("Ohne Ref.nummer")}, 0);
    if (!saveAsFiles) {
        form->addTitle(QStringLiteral("Einzahlungsschein"));
        // runSeriesChoices recognises these entries by "einlegen" and "druckfach"; a new wording
        // has to keep those words. The empty first entry sets neither option.
        form->addComboLine(QStringLiteral("EZ-Papierbogen"),
                           {QString(), QStringLiteral("zum Einlegen auffordern"),
                            QStringLiteral("aus separatem Druckfach beziehen")},
                           0);
    }
}

void runSeriesChoices(const PInputLines *form, int firstLine, bool saveAsFiles,
                      const QList<qint64> &numbers)
{
    // When saving, the third line does not exist and is not read; the empty text makes both slip
    // options false. Lower case is needed because the entries read "Einlegen" and "Druckfach".
    const QString slipChoice = saveAsFiles ? QString() : form->text(firstLine + 2).toLower();
    chooseExportFolder(saveAsFiles, numbers, form->text(firstLine), form->text(firstLine + 1),
                       slipChoice.contains(QLatin1String("einlegen")),
                       slipChoice.contains(QLatin1String("druckfach")));
}

void billNumbersPrintDialog(bool saveAsFiles, const QString &numbers)
{
    dialogInput dialog;
    dialog.setWindowTitle(saveAsFiles ? QStringLiteral("Rechnungen als PDF-Dateien ablegen")
                                      : QStringLiteral("Rechnungen drucken"));
    dialog.moreText = QStringLiteral("Hilfe >>>");
    dialog.buttonOk->setText(QStringLiteral("OK, weiter"));
    dialog.resize(380, 360);
    PInputLines *form = dialog.inputLines;
    form->addTitle(QStringLiteral("Nummerneingabe"));
    form->addLine(QStringLiteral("Nummern (z.B. 2-5,7,9)"), numbers);
    addSeriesChoiceLines(form, saveAsFiles);
    form->setForbidCopyPaste(true);
    // Set after the line was filled: a validator restrains typing, not text put in by the program.
    // It also lets unfinished input such as "2-" stand, so the text is checked again after OK.
    if (QLineEdit *edit = form->lineEdit(0))
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("\\d+(\\s*-\\s*\\d+)?(\\s*\\,\\s*\\d+(\\s*-\\s*\\d+)?)*")),
            edit));
    auto *help = new QTextBrowser;
    help->setStyleSheet(QStringLiteral("background-color: rgb(245,240,255);"));
    help->setHtml(helpText(saveAsFiles));
    dialog.addExtension(help);

    // Each turn shows the same dialog with the entries still in it. "continue" gives the user
    // another try, "return" ends the dialog for good.
    for (;;) {
        dialog.setFocusFirstLine();
        if (dialog.exec() != 1)
            return;
        QString text = form->text(0);
        // The validator lets blanks stand around hyphens and commas; "2 - 5, 7" becomes "2-5,7"
        // before the syntax check.
        text.remove(QRegularExpression(QStringLiteral("\\s")));
        if (text.isEmpty() || !InvoiceNumbers::matchesSyntax(text))
            continue;
        // Read anew after each OK, so a second try is expanded against the invoices stored by
        // then.
        QList<qint64> stored;
        if (!storedInvoices(&stored))
            return;
        const InvoiceNumbers::Expansion expansion = InvoiceNumbers::expand(text, stored);
        if (!expansion.error.isEmpty()) {
            Messages::show(QLatin1Char(' ') + expansion.error + QLatin1Char(' '), 6000);
            continue;
        }
        // The text was valid but no number came out of it, so there is nothing to hand on and the
        // dialog ends.
        if (expansion.numbers.isEmpty()) {
            Messages::show(QStringLiteral("Keine Rechnungen zum Drucken."), 4000);
            return;
        }
        runSeriesChoices(form, 1, saveAsFiles, expansion.numbers);
        return;
    }
}
