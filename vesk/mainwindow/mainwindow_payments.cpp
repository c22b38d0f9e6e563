// Main window: payments received, marking all invoices as sent, and the reminder texts.
#include "mainwindow.h"
#include "atomicwriter.h"

#include "bankaccountfile.h"
#include "billedservicesclip.h"
#include "dayclinicwindow.h"
#include "dialoginput.h"
#include "esrreference.h"
#include "invoicedefaults.h"
#include "mainsettings.h"
#include "menubuilder.h"
#include "messagesink.h"
#include "ownerfiles.h"
#include "paymentstore.h"
#include "paymentswindow.h"
#include "pbutton.h"
#include "pinputlines.h"
#include "plistedit.h"
#include "pnoteedit.h"
#include "practicedatabase.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "pworkspace.h"
#include "reminderxml.h"
#include "seriesprintdialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTextBrowser>
#include <QTextCodec>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Moves the check mark of a pair of menu entries.
void markChoice(MainMenus *menus, MenuData::Mark on, MenuData::Mark off)
{
    // The menus and each single entry may be missing. The entries are tested separately, so a
    // missing one does not keep the other from being updated.
    if (!menus)
        return;
    // setChecked() does not emit triggered(), so moving the mark does not run a slot connected to
    // that signal.
    if (QAction *a = menus->action(on))
        a->setChecked(true);
    if (QAction *a = menus->action(off))
        a->setChecked(false);
}

// Shared by the settings slots below. When a write fails they show this and leave the check marks
// alone, so the menu does not display a choice that was not stored.
void tellSettingsNotWritten()
{
    Messages::show(QStringLiteral(" Die Einstellung konnte nicht in vesk.ini gespeichert werden. "),
                   4000);
}

// Returned by reference so that TK_LEnew can assign to it. The QPointer turns null by itself when
// the window is deleted, which the save and load slots rely on.
QPointer<DayClinicWindow> &latestDayClinicWindow()
{
    static QPointer<DayClinicWindow> window;
    return window;
}

// Holds the payments window ZElist opened last, and becomes null once that window is destroyed.
QPointer<PaymentsWindow> &openPaymentsWindow()
{
    static QPointer<PaymentsWindow> window;
    return window;
}

} // namespace

// Replaces an open payments window by a fresh one instead of raising it, and carries over whether
// it was maximized.
void mainWindow::ZElist()
{
    {
        // A trial connection in its own block: if the database cannot be reached, the slot ends
        // before the old window is touched.
        PSQLiteDatabase test{QString()};
        if (!connectDatabase(&test))
            return;
        test.close();
    }
    bool maximized = false;
    if (PaymentsWindow *old = openPaymentsWindow()) {
        auto *sub = qobject_cast<QMdiSubWindow *>(old->parentWidget());
        // Read before close(), because the frame may be gone afterwards.
        maximized = sub && sub->isMaximized();
        old->close();
        // Deletion on close waits for the event loop, so a pointer that is still set does not
        // prove the window stayed open; only its visibility does.
        if (openPaymentsWindow() && openPaymentsWindow()->isVisible())
            return; // the user kept the old window and its edits
    }
    auto *window = new PaymentsWindow(m_workspace);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setInWorkspace();
    window->setWindowIcon(windowIcon());
    openPaymentsWindow() = window;
    connect(window, &PaymentsWindow::remindRequested, this, &mainWindow::ZEbillRemind);
    QMdiSubWindow *sub = m_workspace->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(window->windowTitle());
    if (maximized)
        sub->showMaximized();
    else
        sub->show();
    // The list is filled before the sizing below, which depends on the total width of its columns.
    window->showOpen();
    if (!maximized) {
        // Columns of 700 pixels in a workspace 1200 wide give a width of 760 and a left edge at
        // (1200 - 760) / 2 = 220. In a workspace 700 wide the window takes all 700 and starts at
        // 0.
        sub->resize(qMin(m_workspace->width(), window->list()->horizontalHeader()->length() + 60),
                    m_workspace->height() - 34);
        sub->move(qMax(0, (m_workspace->width() - sub->width()) / 2), 0);
    }
}

void mainWindow::allBillsSended()
{
    // No is the default button, and any answer but Yes ends the slot before the database is
    // opened.
    if (QMessageBox::warning(nullptr, QStringLiteral("Alle Rechnungen auf 'Verschickt' setzen"),
                             QStringLiteral("Haben Sie alle Rechnungen(auf Papier) verschickt?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    PSQLiteDatabase db{QString()};
    if (!connectDatabase(&db))
        return;
    // Override cursors are stacked, so each one set needs its restore. Keep the lines between the
    // two free of early returns.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = PaymentStore::markAllSent(&db);
    db.close();
    QApplication::restoreOverrideCursor();
    Messages::show(ok ? QStringLiteral(" Alle Rechnungen als 'Verschickt' markiert! ")
                      : QStringLiteral(" Die Rechnungen konnten nicht markiert werden. "),
                   3500);
}

// Edits the text of one reminder level, kept in its own file: level 2 uses reminder/remind_2.txt.
// The file is written only after Ok.
void mainWindow::optionRemind(int level)
{
    const QString folder = programFolder() + QStringLiteral("reminder");
    Platform::makeOwnerOnlyPath(folder);
    const QString path = folder + QStringLiteral("/remind_%1.txt").arg(level);
    QString text;
    QFile in(path);
    // A missing or unreadable file is no error here; the text stays empty and the default below
    // takes its place.
    if (in.open(QIODevice::ReadOnly))
        text = QTextCodec::codecForLocale()->toUnicode(in.readAll());
    // Fewer than 8 characters after trimming count as no text: "Danke." has 6 and is replaced by
    // the default. Other levels than 1 to 3 keep what was read.
    if (text.trimmed().size() < 8 && level >= 1 && level <= 3)
        text = ReminderXml::defaultRemark(QString::number(level));

    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Texteingabe für %1. Mahnung").arg(level));
    dialog.setFixedSize(600, 400);
    auto *layout = new QVBoxLayout(&dialog);
    auto *edit = new PNoteEdit(&dialog);
    edit->setPlainText(text);
    edit->setMaxLength(349);
    QFont font = edit->font();
    font.setWeight(QFont::Bold);
    font.setPointSize(12);
    edit->setFont(font);
    layout->addWidget(edit);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(5);
    auto *ok = new PButton(QStringLiteral("Ok"), &dialog);
    auto *cancel = new PButton(QStringLiteral("Abbrechen"), &dialog);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString error;
    // Encoded with the same locale codec that reads the file above; changing only one side would
    // garble umlauts in stored texts.
    if (!Platform::writeFileAtomically(
            path, QTextCodec::codecForLocale()->fromUnicode(edit->toPlainText()), &error))
        QMessageBox::warning(nullptr, QStringLiteral("Mahnungstext"), error);
}

// One slot per level, since the level cannot come from a slot without arguments.
void mainWindow::optionRemind_1()
{
    optionRemind(1);
}

void mainWindow::optionRemind_2()
{
    optionRemind(2);
}

void mainWindow::optionRemind_3()
{
    optionRemind(3);
}

// The flag separates printing (false) from exporting (true), in this pair and in the one for
// unsent invoices.
void mainWindow::printBillsDate()
{
    billPeriodPrintDialog(false);
}

void mainWindow::exportBillsDate()
{
    billPeriodPrintDialog(true);
}

void mainWindow::printBillsNotSended()
{
    billNotSentPrintDialog(false);
}

void mainWindow::exportBillsNotSended()
{
    billNotSentPrintDialog(true);
}

void mainWindow::setBillDate()
{
    // Invalid when no fixed date is stored; the dialog then offers today.
    const QDate stored = InvoiceDefaults::storedDate();
    dialogInput dialog;
    dialog.setWindowTitle(QStringLiteral("Minimales Rechnungsdatum festlegen"));
    dialog.resize(280, 140);
    dialog.inputLines->addTitle(QStringLiteral("Rechnung"));
    dialog.inputLines->addDateLine(QStringLiteral("Datum"),
                                   stored.isValid() ? stored : QDate::currentDate());
    dialog.inputLines->setForbidCopyPaste(true);
    dialog.inputLines->setFocusLine(0);
    // 1 is the value of QDialog::Accepted; any other result leaves the stored date as it is.
    if (dialog.exec() != 1)
        return;
    const QDate date = dialog.inputLines->date(0);
    // A valid date is stored in ISO form, such as 2024-03-05. An invalid one is stored as an empty
    // string, and the check marks then stay where they are.
    if (!InvoiceDefaults::writeDate(date.isValid() ? date.toString(Qt::ISODate) : QString())) {
        tellSettingsNotWritten();
        return;
    }
    if (date.isValid())
        markChoice(m_menus, MenuData::Mark::BillDateManual, MenuData::Mark::BillDateAuto);
}

void mainWindow::setBillDateAuto()
{
    // The word "auto" takes the place of a date in the settings. The mark moves only once the
    // write has succeeded.
    if (InvoiceDefaults::writeDate(QStringLiteral("auto")))
        markChoice(m_menus, MenuData::Mark::BillDateAuto, MenuData::Mark::BillDateManual);
    else
        tellSettingsNotWritten();
}

void mainWindow::setBillNumber()
{
    QString proposal = InvoiceDefaults::storedNumber();
    // Blank or "auto" means that no fixed number is set, and only then is the database needed for
    // a proposal. A stored number is offered again unchanged.
    if (proposal.trimmed().isEmpty() || proposal == QLatin1String("auto")) {
        PSQLiteDatabase db{QString()};
        if (!connectDatabase(&db))
            return;
        proposal = InvoiceDefaults::proposedNumber(&db);
        db.close();
    }
    dialogInput dialog;
    dialog.setWindowTitle(QStringLiteral("Minimale Rechnungsnummer festlegen"));
    dialog.resize(280, 140);
    dialog.inputLines->addTitle(QStringLiteral("Rechnung"));
    dialog.inputLines->addNumberLine(QStringLiteral("Nummer"), 8, proposal);
    dialog.inputLines->setForbidCopyPaste(true);
    dialog.inputLines->setFocusLine(0);
    if (dialog.exec() != 1)
        return;
    if (InvoiceDefaults::writeNumber(dialog.inputLines->text(0)))
        markChoice(m_menus, MenuData::Mark::BillNumberManual, MenuData::Mark::BillNumberAuto);
    else
        tellSettingsNotWritten();
}

void mainWindow::setBillNumberAuto()
{
    if (InvoiceDefaults::writeNumber(QStringLiteral("auto")))
        markChoice(m_menus, MenuData::Mark::BillNumberAuto, MenuData::Mark::BillNumberManual);
    else
        tellSettingsNotWritten();
}

void mainWindow::setTariffsToToday()
{
    // The setting holds a word, "heute" here and "manuell" in the slot below, so both must stay in
    // step with the code that reads it.
    if (InvoiceDefaults::writeTariffStart(QStringLiteral("heute")))
        markChoice(m_menus, MenuData::Mark::TariffsToday, MenuData::Mark::TariffsOwnDate);
    else
        tellSettingsNotWritten();
}

void mainWindow::setTariffsToOwnDate()
{
    if (InvoiceDefaults::writeTariffStart(QStringLiteral("manuell")))
        markChoice(m_menus, MenuData::Mark::TariffsOwnDate, MenuData::Mark::TariffsToday);
    else
        tellSettingsNotWritten();
}

void mainWindow::copyLEfromBill()
{
    // The dialog lives outside the loop, so a number that was not found is still there to be
    // corrected.
    dialogInput dialog;
    dialog.setWindowTitle(QStringLiteral("Leistungen aus einer Rechnung kopieren"));
    dialog.moreText = QStringLiteral("Hilfe >>>");
    dialog.buttonOk->setText(QStringLiteral("OK, weiter"));
    dialog.resize(360, 160);
    dialog.inputLines->addTitle(QStringLiteral("Rechnung"));
    dialog.inputLines->addLine(QStringLiteral("Nummer"), QString());
    // The key lets the loop read the line by name instead of by index.
    dialog.inputLines->setLineKey(QStringLiteral("Nummer"));
    auto *help = new QTextBrowser;
    help->setStyleSheet(QStringLiteral("background-color: rgb(245,240,255);"));
    help->setHtml(QStringLiteral(
        "<hr><b>Hilfe:</b><br><br>Mit diesem Dialog können Sie die Leistungen von einer Rechnung "
        "in "
        "den Zwischenspeicher kopieren. Im Leistungserfassungsfenster können Sie diese Leistungen "
        "dann einfügen.<br><br> Hier die Erläuterung zum <font color=#005555><b>Eingabefeld</b>"
        "</font>:<br><br><br><hr><font color=#005555><b>Nummer</b>:</font><br><br>Geben Sie hier "
        "eine beliebige Rechnungsnummer ein.<br><br>"));
    dialog.addExtension(help);
    for (;;) {
        dialog.setFocusFirstLine();
        if (dialog.exec() != 1)
            return;
        // Opened and closed within each round, so no connection stays open while the dialog waits
        // for input.
        PSQLiteDatabase db{QString()};
        if (!connectDatabase(&db))
            return;
        const QString text
            = BilledServicesClip::text(&db, dialog.inputLines->text(QStringLiteral("Nummer")));
        db.close();
        // An empty text is taken as an unknown invoice. The loop asks again until a number yields
        // text, the dialog is cancelled or the connection fails.
        if (text.isEmpty()) {
            Messages::show(QStringLiteral(" Die Rechnung ist nicht vorhanden. "), 3000,
                           QStringLiteral("Information"));
            continue;
        }
        QClipboard *clipboard = QApplication::clipboard();
        clipboard->clear();
        clipboard->setText(text);
        // Platforms with a separate mouse selection, such as X11, get the text there too, for
        // pasting with the middle button.
        if (clipboard->supportsSelection())
            clipboard->setText(text, QClipboard::Selection);
        return;
    }
}

void mainWindow::recreateBill()
{
    // The argument matters only to LEnew, as TK_LEnew(bool) ignores it.
    if (getVESK_Type(QStringLiteral("TAGESKLINIK")) == QLatin1String("TAGESKLINIK"))
        TK_LEnew(true);
    else
        LEnew(true);
}

void mainWindow::TK_LEnew()
{
    // The periods on offer are counted from a reference day, worked out from today and the anchor
    // in the settings.
    const QDate reference
        = DayClinic::referenceDay(QDate::currentDate(), DayClinic::anchorFromSettings());
    QStringList entries;
    for (const QDate &start : DayClinic::periodStarts(reference))
        entries << DayClinic::periodEntry(start);
    bool ok = false;
    const QString chosen
        = QInputDialog::getItem(this, QStringLiteral("Leistungserfassung Tagesklinik"),
                                QStringLiteral("Wählen Sie einen Monat:"), entries, 0, false, &ok);
    if (!ok || chosen.isEmpty())
        return;
    // The first ten characters of an entry must be the start date: "01.03.2024" becomes 1 March
    // 2024. A change to the text periodEntry() builds has to keep this.
    auto *window = new DayClinicWindow(
        QDate::fromString(chosen.left(10), QStringLiteral("dd.MM.yyyy")), m_workspace);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setInWorkspace();
    window->setWindowIcon(windowIcon());
    // Filled before it joins the workspace. On failure it was never shown, so no close would
    // delete it and it is deleted by hand; the previous window stays the latest one.
    if (!window->fill()) {
        delete window;
        return;
    }
    latestDayClinicWindow() = window;
    QMdiSubWindow *sub = m_workspace->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(window->windowTitle());
    sub->show();
    // Maximized from the event loop shortly after show(). With the frame as context object, the
    // call is dropped if the frame is destroyed first.
    QTimer::singleShot(10, sub, &QMdiSubWindow::showMaximized);
}

void mainWindow::TK_LEnew(bool)
{
    TK_LEnew();
}

void mainWindow::TK_LEsave()
{
    // Acts on the window opened last. Once that one is deleted the slot does nothing, even if an
    // older day-clinic window is still open.
    if (latestDayClinicWindow())
        latestDayClinicWindow()->save();
}

void mainWindow::TK_LEsaveToFile()
{
    if (latestDayClinicWindow())
        latestDayClinicWindow()->saveToFile();
}

void mainWindow::TK_LEloadFromFile()
{
    if (latestDayClinicWindow())
        latestDayClinicWindow()->loadFromFile();
}

void mainWindow::optionKonto()
{
    // Needs at least six entries, empty ones included, because at(0) to at(5) are read without a
    // size check.
    QStringList typed = BankAccountFile::read();
    for (;;) {
        // Built anew in each round and filled from typed, so after a rejected number the user
        // finds all entries as typed.
        dialogInput dialog(this);
        dialog.setWindowTitle(QStringLiteral("Einzahlungsschein: Einstellungen"));
        dialog.resize(300, 380);
        PInputLines *form = dialog.inputLines;
        form->addTitle(QStringLiteral("Bank: Adresse"));
        form->addLine(QStringLiteral("1. Zeile"), typed.at(0));
        form->addLine(QStringLiteral("2. Zeile"), typed.at(1));
        form->addLine(QStringLiteral("3. Zeile"), typed.at(2));
        form->addTitle(QStringLiteral("Konto-Feld"));
        form->addLine(QStringLiteral("Nummer"), typed.at(3));
        form->addTitle(QStringLiteral("LayoutCode-Feld"));
        form->addLine(QStringLiteral("Code"), typed.at(4));
        form->addTitle(QStringLiteral("Bank: Kunde"));
        form->addLine(QStringLiteral("Identifikations-Nr"), 6, typed.at(5));
        form->setFocusLine(0);
        form->setForbidCopyPaste(true);
        if (dialog.exec() != 1)
            return;
        typed.clear();
        // The index counts input lines and skips titles: 0 to 2 are the address, 3 the account, 4
        // the layout code and 5 the customer number. Adding or moving a line shifts these
        // positions here and below.
        for (int i = 0; i < 6; ++i)
            typed << form->text(i);
        // The customer number goes into every new ESR reference: a letter there would make
        // each of them unreadable for the bank.
        if (Esr::referenceDigitsOnly(typed.at(5).trimmed()))
            break;
        QMessageBox::warning(
            this, QStringLiteral("Einzahlungsschein: Einstellungen"),
            QStringLiteral("Die Identifikations-Nr der Bank darf nur Ziffern enthalten (\"%1\"). "
                           "Bitte korrigieren.")
                .arg(typed.at(5).trimmed()));
    }
    // The program keeps what the file holds: the values change only once the file is written.
    QString writeError;
    if (!BankAccountFile::write(typed, &writeError)) {
        QMessageBox::warning(
            this, QStringLiteral("Einzahlungsschein: Einstellungen"),
            QStringLiteral("Die Kontodaten konnten nicht in die Datei pkonto geschrieben werden; "
                           "es gelten weiterhin die bisherigen Kontodaten.\n\n")
                + writeError);
        return;
    }
    // The values in memory are trimmed, while write() was handed the texts as typed.
    bankAccount.address1 = typed.at(0).trimmed();
    bankAccount.address2 = typed.at(1).trimmed();
    bankAccount.address3 = typed.at(2).trimmed();
    bankAccount.accountNumber = typed.at(3).trimmed();
    bankAccount.layoutCode = typed.at(4).trimmed();
    bankAccount.customerNumber = typed.at(5).trimmed();
}
