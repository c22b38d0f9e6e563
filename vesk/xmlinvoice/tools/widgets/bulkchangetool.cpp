// The bulk change of stored invoice data.
#include "bulkchangetool.h"

#include "bulkchange.h"
#include "xmltoolsui.h"

#include "cantons.h"
#include "dialoginput.h"
#include "messagesink.h"
#include "numberlist.h"
#include "pbutton.h"
#include "pinputlines.h"
#include "practicedatabase.h"
#include "programfolder.h"
#include "psqlitedatabase.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QTextBrowser>

#include <memory>

namespace BulkChangeTool {

namespace {

// Changes the tiers mode of many stored invoices from one dialog that is shown again until a pass
// gets through. Each pass reads the lines, checks the number lists, selects the invoices over a
// first database connection, asks two questions and writes over a second connection. Input errors
// appear in the label above the lines, while the outcome of the write appears as a notice. The
// selection made before the questions is handed to the write, which reports separately the
// invoices it wrote, found freed or found changed.
const QString kCaption = QStringLiteral("Daten der Rechnungen ändern");

// A message box whose first button is the default; true when that first button was chosen.
bool confirmed(QMessageBox::Icon icon, const QString &text, const QString &yes, const QString &no)
{
    // NoButton keeps the box free of standard buttons, so the two added below are the only
    // answers.
    QMessageBox box(icon, kCaption, text, QMessageBox::NoButton);
    QAbstractButton *first = box.addButton(yes, QMessageBox::AcceptRole);
    box.addButton(no, QMessageBox::RejectRole);
    // The cast holds because addButton() with a text and a role creates a QPushButton.
    box.setDefaultButton(static_cast<QPushButton *>(first));
    XmlToolsUi::exec(&box);
    // The buttons are compared by pointer, not by text. Escape or the window's close button counts
    // as the single RejectRole button, so dismissing the box gives false, the same as declining.
    return box.clickedButton() == first;
}

// Rich text for the fold-out help. Its sample 1-5,7,23,34-36 stands for ten numbers: five from the
// first range, two single ones and three from the last range.
QString helpText()
{
    return QStringLiteral(
        "<hr><b>Hilfe:</b><br><br>"
        "Unter <b>SETZEN</b> wählen Sie die neue Vergütungsart der Rechnungen. 'Unverändert lassen' ändert "
        "nichts.<br><br>"
        "Unter <b>BEDINGUNGEN</b> geben Sie entweder Rechnungsnummern oder Patientennummern ein, einzeln "
        "durch Kommas getrennt oder als Bereich mit Bindestrich, zum Beispiel: 1-5,7,23,34-36.<br>"
        "Gesetz, Behandlungsgrund und Kanton schränken die Auswahl weiter ein.<br><br>"
        "Vor der Änderung werden die betroffenen Rechnungsnummern zur Bestätigung angezeigt.");
}

} // namespace

// The label's normal content: run() sets it at the start and puts it back once an earlier input
// error no longer applies.
QString warningText()
{
    return QStringLiteral("<table border=1><tr><td>")
           + QStringLiteral("<font color=#aa0000>Achtung!</font> Mit diesem Werkzeug können die Daten bei <u>vielen</u> ")
           + QStringLiteral("Rechnungen geändert werden. Es ist daher Vorsicht angebracht. ")
           + QStringLiteral("Wir empfehlen zuvor immer ein Backup. ")
           + QStringLiteral("Klicken Sie auf 'Hilfe' um sich zu instruieren.") + QStringLiteral("</td></tr></table>");
}

// The message goes into the table as markup, which lets callers underline words. Text that comes
// from elsewhere, such as a database error, must therefore be escaped by the caller.
QString errorText(const QString &message)
{
    return QStringLiteral("<table border=1><tr><td>") + QStringLiteral("<font color=#aa0000>FEHLER:</font><br><br>")
           + message + QStringLiteral("</td></tr></table>");
}

void run(QWidget *parent)
{
    // The dialog has a parent but is owned here, so each return from the loop destroys it at once
    // instead of leaving it to live as long as the parent.
    std::unique_ptr<dialogInput> dialog(new dialogInput(parent));
    dialog->setWindowTitle(QStringLiteral("Rechnungsdaten ändern"));
    auto *info = new QLabel(dialog->topBox);
    info->setTextFormat(Qt::RichText);
    info->setWordWrap(true);
    info->setText(warningText());
    info->setObjectName(QStringLiteral("information"));
    dialog->topBox->layout()->addWidget(info);
    dialog->topBox->show();

    dialog->moreText = QStringLiteral("Hilfe >>>");
    dialog->buttonOk->setText(QStringLiteral("OK, Daten ändern"));
    PInputLines *lines = dialog->inputLines;
    lines->addTitle(QStringLiteral("SETZEN"));
    lines->addComboLine(QStringLiteral("Vergütungsart 11010"),
                        {QStringLiteral("Unverändert lassen"), QStringLiteral("Tiers Garant"), QStringLiteral("Tiers Payant")});
    // The key is set directly after the line is added. The values are read back further down by
    // these keys, not by the visible labels, so a key must match in both places.
    lines->setLineKey(QStringLiteral("11010"));
    lines->addTitle(QStringLiteral("BEDINGUNGEN"));
    lines->addLine(QStringLiteral("Rechnungsnummern"), QString());
    lines->setLineKey(QStringLiteral("Rechnungsnummern"));
    lines->addLine(QStringLiteral("Patientennummern"), QString());
    lines->setLineKey(QStringLiteral("Patientennummern"));
    lines->addComboLine(QStringLiteral("Gültiges Gesetz 16000"),
                        {QStringLiteral("Bei allen Gesetzen"), QStringLiteral("KVG"), QStringLiteral("UVG"),
                         QStringLiteral("IVG"), QStringLiteral("MVG"), QStringLiteral("VVG")});
    lines->setLineKey(QStringLiteral("16000"));
    lines->addComboLine(QStringLiteral("Behandlungsgrund 16700"),
                        {QStringLiteral("Bei allen Gründen"), QStringLiteral("Krankheit"), QStringLiteral("Unfall"),
                         QStringLiteral("Mutterschaft"), QStringLiteral("Prävention"), QStringLiteral("Geburtsgebrechen")});
    lines->setLineKey(QStringLiteral("16700"));
    // The first entry is no canton but the choice for no restriction. Its text is compared
    // literally when the conditions are filled, so both places must be changed together.
    lines->addComboLine(QStringLiteral("Leistungserbringung Kanton 15004"),
                        QStringList{QStringLiteral("Bei allen Kantonen")} + cantonCodeList());
    lines->setLineKey(QStringLiteral("15004"));
    lines->setForbidCopyPaste(true);
    const QRegularExpression partial(NumberList::pattern());
    // The validator only blocks typing that can no longer become a match; unfinished text stays
    // possible. That is why the lists are checked again with isValid() after OK. Each validator is
    // a child of its line edit and goes with it.
    for (const char *key : {"Rechnungsnummern", "Patientennummern"}) {
        if (QLineEdit *edit = lines->data().lineEditByKey(QLatin1String(key)))
            edit->setValidator(new QRegularExpressionValidator(partial, edit));
    }

    auto *help = new QTextBrowser;
    help->setReadOnly(true);
    help->setFont(QApplication::font());
    QPalette palette = help->palette();
    palette.setColor(QPalette::Base, QColor(245, 240, 255));
    help->setPalette(palette);
    help->setHtml(helpText());
    dialog->addExtension(help);
    // The width follows the font: the measured width of a long label plus 240 pixels for the rest
    // of the line.
    dialog->resize(QFontMetrics(lines->font()).horizontalAdvance(QStringLiteral("Leistungserbringung Kanton 15004")) + 240,
                   480);

    // Every continue shows the same dialog object again, so the user's entries survive an error or
    // a declined question. The loop ends on cancelling, on a failed connection or after a pass
    // that reached its end.
    for (;;) {
        lines->setFocusFirstLine();
        if (XmlToolsUi::exec(dialog.get()) != 1)
            return;
        // Trimming makes a line of mere blanks count as empty in the checks that follow.
        const QString invoices = lines->text(QStringLiteral("Rechnungsnummern")).trimmed();
        const QString patients = lines->text(QStringLiteral("Patientennummern")).trimmed();
        if (invoices.isEmpty() && patients.isEmpty()) {
            info->setText(errorText(QStringLiteral("Geben Sie bitte Rechnungs- oder Patientennummern ein.")));
            continue;
        }
        // From here on exactly one of the two lists is filled. The selection below relies on this:
        // it looks only at whether invoices is empty to decide between the two queries.
        if (!invoices.isEmpty() && !patients.isEmpty()) {
            info->setText(errorText(QStringLiteral("Es dürfen nur Rechnungs- <u>oder</u> Patientennummern eingegeben werden.")));
            continue;
        }
        // Removes an error left from an earlier pass; the checks below set a new one if needed.
        info->setText(warningText());
        if (!invoices.isEmpty() && !NumberList::isValid(invoices)) {
            info->setText(errorText(QStringLiteral("Bitte geben Sie die Rechnungsnummern korrekt ein.")));
            continue;
        }
        if (!patients.isEmpty() && !NumberList::isValid(patients)) {
            info->setText(errorText(QStringLiteral("Bitte geben Sie die Patientennummern korrekt ein.")));
            continue;
        }

        BulkChange::Conditions conditions;
        conditions.law = BulkChange::lawCode(lines->text(QStringLiteral("16000")));
        conditions.reason = BulkChange::reasonCode(lines->text(QStringLiteral("16700")));
        const QString canton = lines->text(QStringLiteral("15004"));
        // Without a chosen canton the condition keeps its initial value, so the display text never
        // gets into the selection as if it were a canton code.
        if (canton != QLatin1String("Bei allen Kantonen"))
            conditions.canton = canton;

        // What the selection read of each invoice (taken with the mark of the record of
        // deletions before the read): an invoice freed or corrected elsewhere while the questions
        // are open is not changed, and is named.
        BulkChange::Selection selection;
        {
            // This connection lives only for the read. It is closed before the questions, so none
            // stays open while the user takes time to answer.
            PSQLiteDatabase db;
            if (!connectDatabase(&db))
                return;
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // Tells a failed read from a successful one that found nothing: both can leave the
            // list empty but need different messages.
            bool read = false;
            selection = invoices.isEmpty() ? BulkChange::selectByPatientNumbers(&db, patients, conditions, &read)
                                           : BulkChange::selectByInvoiceNumbers(&db, invoices, conditions, &read);
            // The error text is fetched while the connection is still open, and the cursor is
            // restored before any branch leaves the block.
            const QString error = db.lastError();
            QApplication::restoreOverrideCursor();
            db.close();
            if (!read) {
                info->setText(errorText(QStringLiteral("Die Rechnungen konnten nicht gelesen werden: ")
                                        + error.toHtmlEscaped()));
                continue;
            }
        }
        // A reference into selection, which lives until the end of this pass and so outlasts the
        // second question.
        const QList<int> &selected = selection.invoices;
        if (selected.isEmpty()) {
            info->setText(errorText(
                QStringLiteral("Es sind keine Rechnungen unter den gewünschten Bedingungen in der Datenbank vorhanden.")));
            continue;
        }
        // Only for display: a folder such as /data/vesk/ is shown as /data/vesk.
        QString folder = programFolder();
        if (folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        // Both questions come before anything is written. Declining either one leads back to the
        // dialog with its entries intact.
        if (!confirmed(QMessageBox::Information,
                       QStringLiteral("Wir empfehlen vor Änderungen der Rechnungsdaten\nimmer ein Backup vom Ordner:\n\n")
                           + folder + QStringLiteral("\n\nzu erstellen !!\n\n")
                           + QStringLiteral("Haben Sie bereits ein Backup angelegt?"),
                       QStringLiteral("Ja, weiter"), QStringLiteral("Nein, abbrechen")))
            continue;
        if (!confirmed(QMessageBox::Warning,
                       QStringLiteral("Die Rechnungen mit den Nummern:\n\n") + BulkChange::runList(selected)
                           + QStringLiteral("\n\nwerden geändert. Ausführen?"),
                       QStringLiteral("Ja, ändern"), QStringLiteral("Nein, abbrechen")))
            continue;

        PSQLiteDatabase db;
        if (!connectDatabase(&db))
            return;
        // The dialog is hidden by now but still holds its lines. An empty mode means there is
        // nothing to set, and the tool then ends without a write or a notice.
        const QString mode = BulkChange::tiersValue(lines->text(QStringLiteral("11010")));
        if (!mode.isEmpty()) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // The whole selection is passed, not just the numbers, because the write needs what
            // was read earlier to recognise invoices that have since been freed or changed.
            const BulkChange::TiersResult result = BulkChange::setTiersMode(&db, selection, mode);
            QApplication::restoreOverrideCursor();
            // Only skipped invoices call for this notice; when all were written the tool closes
            // silently.
            if (result.ok && (!result.freed.isEmpty() || !result.changed.isEmpty())) {
                Messages::Notice notice;
                if (!result.freed.isEmpty())
                    notice.text += QStringLiteral(" Die Rechnungen mit den Nummern ") + BulkChange::runList(result.freed)
                                   + QStringLiteral(" wurden inzwischen zurückgeneriert oder gelöscht; ihre Nummern "
                                                    "können schon anderen Rechnungen gehören.<br>Sie wurden nicht "
                                                    "geändert.<br>");
                if (!result.changed.isEmpty())
                    notice.text += QStringLiteral(" Die Rechnungen mit den Nummern ") + BulkChange::runList(result.changed)
                                   + QStringLiteral(" wurden seit der Auswahl anderswo geändert und nicht geändert (")
                                   + result.changes.join(QStringLiteral("; ")).toHtmlEscaped()
                                   + QStringLiteral(").<br>Bitte prüfen und bei Bedarf erneut auswählen.<br>");
                // Closes the notice with what did happen. If 10 to 15 were selected, 12 was freed
                // and 14 changed, the text names 12, then 14 with its differences, and finally 10,
                // 11, 13 and 15 as written.
                notice.text += result.written.isEmpty()
                                   ? QStringLiteral(" Es wurde keine Rechnung geändert. ")
                                   : QStringLiteral(" Die übrigen Rechnungen (") + BulkChange::runList(result.written)
                                         + QStringLiteral(") wurden geändert. ");
                notice.caption = QStringLiteral("Rechnungsdaten ändern");
                notice.ms = 10000;
                Messages::show(notice);
            }
            if (!result.ok) {
                // All or nothing: the rows keep their mode; the user must know it did not happen.
                Messages::Notice notice;
                notice.text = QStringLiteral(" Die Rechnungsdaten konnten nicht geändert werden;<br>"
                                             "es wurde keine Rechnung geändert.<br><br>")
                              + result.error.toHtmlEscaped() + QLatin1Char(' ');
                notice.caption = QStringLiteral("Fehler");
                notice.ms = 8000;
                Messages::show(notice);
            }
        }
        // Reached after a success, a failed write and an empty mode alike, so a failed write does
        // not bring the dialog back.
        db.close();
        return;
    }
}

} // namespace BulkChangeTool
