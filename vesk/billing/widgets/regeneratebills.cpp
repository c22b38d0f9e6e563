// The undo dialog and the deletion of the last invoice.
#include "regeneratebills.h"

#include "dialoginput.h"
#include "invoicearchiveremoval.h"
#include "invoiceundo.h"
#include "listboxes.h"
#include "messagewindow.h"
#include "pinputlines.h"
#include "practicedatabase.h"
#include "progressbar.h"
#include "psqlitedatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTextBrowser>

#include <memory>

namespace {

// Runs two modal flows on the newest invoices: undoing a run of them and deleting the last one.
// Both look up the last number through InvoiceUndo, let it check for obstacles, ask the user and
// then have it do the database work. Afterwards they announce each freed number, but only on
// success. The undo flow uses one brief connection to prefill its dialog and a new one for each
// accepted entry, so none is open while that dialog waits for input. A failed connection ends
// either flow without a message from here.
std::unique_ptr<PSQLiteDatabase> connect()
{
    std::unique_ptr<PSQLiteDatabase> db(new PSQLiteDatabase(QString()));
    if (!connectDatabase(db.get()))
        db.reset();
    return db;
}

bool yes(const QString &text)
{
    // The answer is compared with 0, the place of "Ja" in the button list, so swapping the buttons
    // would turn consent round. Any other result counts as no.
    ListBoxes::Box box;
    box.icon = ListBoxes::Warning;
    box.title = QStringLiteral("Achtung!");
    box.text = text;
    box.buttons = QStringList{QStringLiteral("Ja"), QStringLiteral("Nein, abbrechen")};
    return ListBoxes::ask(box) == 0;
}

QString helpText()
{
    return QStringLiteral("<hr><b>Hilfe:</b><br><br>"
                          "Mit diesem Dialog können Sie die Leistungen von einer Anzahl der letzten Rechnungen rückgängig machen."
                          " Die bereits verrechneten Leistungen werden bei den entspechenden Patienten im Leistungserfassungsfenster wiederhergstellt und"
                          " dann die Rechnungen gelöscht.<br><br>"
                          " Hier die Erläuterung zum <font color=#005555><b>Eingabefeld</b></font>:<br>"
                          "<br><br><hr><font color=#005555><b>Rechnungsnummern</b>:</font><br><br>"
                          "Die Nummern geben Sie mit folgender Syntax ein, z.B: 17-13 oder 13-17,"
                          " d.h. es werden die Daten der Rechnungen mit den Nummern 13,14,15,16,17 wieder rückgängig gemacht."
                          " Sie können auch eine einzelne Rechnungsnummer eintragen."
                          " Es <u>muss</u> immer die letzte Rechnungsnummer mitenthalten sein,"
                          " ansonsten wäre die Kontinuität der Rechnungsnummern nicht mehr gewährleistet.<br><br>");
}

} // namespace

QStringList regenerateBillsDialog()
{
    QString last;
    {
        // This connection lives only in the inner block, so it is gone before the dialog opens;
        // just the number in last survives.
        std::unique_ptr<PSQLiteDatabase> db = connect();
        if (!db)
            return {};
        last = InvoiceUndo::lastInvoice(db.get());
        db->close();
    }
    if (last.isEmpty()) {
        MessageWindow::notice(QStringLiteral(" Keine Rechnung vorhanden. "), 5000,
                              QStringLiteral("Information"));
        return {};
    }
    dialogInput dlg(nullptr, "regenerateBills");
    dlg.setWindowTitle(QStringLiteral("Letzte Rechnungen zurückgenerieren"));
    dlg.buttonOk->setText(QStringLiteral("OK, weiter"));
    dlg.moreText = QStringLiteral("Hilfe >>>");
    dlg.inputLines->addTitle(QStringLiteral("Nummerneingabe (z.B. 2-5)"));
    dlg.inputLines->addLine(QStringLiteral("Rechnungsnummern"), last);
    // The key under which the loop reads the entry back; it differs from the visible label, and
    // both places must use the same text.
    dlg.inputLines->setLineKey(QStringLiteral("Nummern"));
    // The pattern takes one number or two joined by a hyphen with optional spaces, such as "17" or
    // "13 - 17". It does not compare the two, and a half-typed "17-" can still stand in the field,
    // so checkEntry has to judge the text.
    if (QLineEdit *edit = dlg.inputLines->lineEdit(0))
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("\\d+(\\s*-\\s*\\d+)?")), edit));
    auto *help = new QTextBrowser;
    QPalette pal = help->palette();
    pal.setColor(QPalette::Base, QColor(245, 240, 255));
    help->setPalette(pal);
    help->setFont(QApplication::font());
    help->setHtml(helpText());
    dlg.addExtension(help);
    dlg.resize(360, 160);

    // Only a rejected entry repeats the loop, running the same dialog again. Cancelling, a failed
    // connection, a "no" to the question and a finished undo all return.
    for (;;) {
        if (dlg.exec() != QDialog::Accepted)
            return {};
        std::unique_ptr<PSQLiteDatabase> db = connect();
        if (!db)
            return {};
        const InvoiceUndo::Entry entry =
            InvoiceUndo::checkEntry(db.get(), dlg.inputLines->text(QStringLiteral("Nummern")), last);
        // A message blocks the entry, whereas the notes further down only lengthen the question
        // and leave the decision to the user.
        if (!entry.message.isEmpty()) {
            db->close();
            MessageWindow::notice(entry.message, 3000, QStringLiteral("Information"), -180);
            continue;
        }
        QString question = InvoiceUndo::question(entry.numbers);
        for (const QString &note : entry.notes)
            question += QStringLiteral("\n\n") + note;
        if (!yes(question)) {
            db->close();
            return {};
        }
        progressBar progress;
        // One step per invoice number, matching the step that undo passes to the callback below.
        progress.setTotalSteps(entry.numbers.size());
        progress.setCaption(QStringLiteral("Zurückgenerieren der Daten der Rechnungen"));
        progress.hideIcon();
        progress.hideBusyBar();
        progress.hideCancelButton();
        progress.show();
        // The callback holds progress by reference, so it may only be called while undo is
        // running.
        const InvoiceUndo::Result r = InvoiceUndo::undo(db.get(), entry.numbers, [&](int step, qint64 n) {
            progress.setText(QStringLiteral("Die Daten der Rechnung Nr. ") + QString::number(n)
                             + QStringLiteral(" wurde zurückgeneriert."));
            progress.setProgress(step);
        });
        // Closed before the announcements and notices, so the connection is not held while a
        // message is on screen.
        db->close();
        progress.close();
        // This program's forms of the undone invoices learn it at once.
        if (r.ok) {
            for (qint64 n : qAsConst(r.undone))
                announceFreedInvoiceNumber(QString::number(n));
        }
        // A failed undo shows its own error. After a successful one, invoices may still have been
        // kept because their services could not be restored; the notice names the first of them.
        if (!r.ok)
            MessageWindow::notice(r.error, 5000, QStringLiteral("Information"));
        else if (!r.kept.isEmpty())
            MessageWindow::notice(
                QStringLiteral(" Die Leistungen der Rechnung Nr ") + QString::number(r.kept.first())
                    + QStringLiteral(
                        " konnten nicht wiederhergestellt werden; sie bleibt bestehen. "),
                5000, QStringLiteral("Information"));
        // Also reached after a failed undo, so the caller gets whatever cases the result carries,
        // not a forced empty list.
        return r.cases;
    }
}

void deleteLastBill()
{
    std::unique_ptr<PSQLiteDatabase> db = connect();
    if (!db)
        return;
    const QString last = InvoiceUndo::lastInvoice(db.get());
    if (last.isEmpty()) {
        db->close();
        MessageWindow::notice(QStringLiteral(" Keine Rechnung vorhanden. "), 5000,
                              QStringLiteral("Information"));
        return;
    }
    QString note;
    // A returned text forbids the deletion and is shown as it is. The note is separate: it does
    // not stop anything and is appended to the confirmation question.
    const QString closed = InvoiceUndo::closedInvoiceMessage(db.get(), last.toLongLong(), &note);
    if (!closed.isEmpty()) {
        db->close();
        MessageWindow::notice(closed, 5000, QStringLiteral("Information"));
        return;
    }
    if (!yes(QStringLiteral("Wollen Sie die letzte Rechnung (Nr ") + last + QStringLiteral(")\nunwiderruflich löschen?")
             + (note.isEmpty() ? QString() : QStringLiteral("\n\n") + note))) {
        db->close();
        return;
    }
    QString error;
    const bool ok = InvoiceUndo::deleteInvoice(db.get(), last, &error);
    db->close();
    if (ok)
        announceFreedInvoiceNumber(last);
    // An error that starts with " Die Rechnung Nr ", leading space included, is taken as a
    // finished message for the user and shown unchanged. Any other error text is replaced by the
    // general one, so for invoice 17 the user reads that Nr 17 could not be deleted. Changing that
    // prefix where the error is made would hide its wording here.
    MessageWindow::notice(ok ? QStringLiteral(" Die Rechnung Nr ") + last
                                   + QStringLiteral(" ist unwiderruflich gelöscht. ")
                             : error.startsWith(QLatin1String(" Die Rechnung Nr "))
                                   ? error
                                   : QStringLiteral(" Die Rechnung Nr ") + last
                                         + QStringLiteral(" konnte nicht gelöscht werden. "),
                          5000, QStringLiteral("Information"));
}
