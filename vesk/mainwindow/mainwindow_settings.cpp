// The settings menu's slots: database connection and password, the SQL console with its result
// window and help, the billing values and the validator switch.
#include "mainwindow.h"

#include "addresslists.h"
#include "billingswitches.h"
#include "billingvaluesdialog.h"
#include "billprint.h"
#include "birthdayreminder.h"
#include "clocksetting.h"
#include "codelisteditors.h"
#include "connectiondialog.h"
#include "connectionfile.h"
#include "dialoginput.h"
#include "dialogsql.h"
#include "evaluations.h"
#include "generaloptions.h"
#include "inputcolors.h"
#include "inputcolorsdialog.h"
#include "invoiceoptions.h"
#include "listcolors.h"
#include "listfont.h"
#include "menubuilder.h"
#include "messagewindow.h"
#include "patientscontroller.h"
#include "pbutton.h"
#include "pbuttonsunken.h"
#include "pcalendar.h"
#include "pdatalist.h"
#include "pdatalistmodel.h"
#include "pdatatree.h"
#include "pimagepreview.h"
#include "pinputlines.h"
#include "practicedatabase.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "pworkbox.h"
#include "pworkspace.h"
#include "queryhistory.h"
#include "windowgrey.h"
#include "windowupgradefeedback.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include <optional>

namespace {

// Carries out the settings menu: database connection, SQL console, invoice and billing options,
// evaluations, fonts and colours. Many slots just hand over to a helper and then bring the menu or
// the open windows in line with its result. Evaluations query first and build their window through
// evaluationWindow and showSettingsWindow once the query has succeeded. A change of connection is
// refused while record windows are open; after a failed test the dialog comes back by timer, with
// g_connectionBeforeFailedTest carrying the earlier connection from one round to the next.
QLabel *settingsFixedLabel(QWidget *parent, const QString &rich, const QString &plain, int extra)
{
    auto *label = new QLabel(rich, parent);
    // Measured on the plain text, because the tags of the rich text would be counted as visible
    // characters; extra is added in pixels.
    label->setFixedWidth(label->fontMetrics().horizontalAdvance(plain) + extra);
    return label;
}

// Makes an empty horizontal bar. Callers add their widgets through bar->layout(), which hands the
// layout back as a plain QLayout.
QWidget *settingsBar(QWidget *parent, int spacing)
{
    auto *bar = new QWidget(parent);
    auto *layout = new QHBoxLayout(bar);
    layout->setSpacing(spacing);
    layout->setContentsMargins(4, 4, 4, 4);
    return bar;
}

// The frame of an evaluation list in the workspace: a box with the list, a top bar holding the
// column-adjust button and the export bar below, whose buttons export this list.
PDataList *evaluationWindow(mainWindow *window, const char *name, const QString &caption,
                            const QString &listCaption, const QStringList &titles)
{
    // The box has no parent yet. It gets its owner when showSettingsWindow puts it into the
    // workspace, so a caller has to go on to that step or the box is left over.
    auto *box = new PWorkBox(nullptr, name);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setFrameStyle(QFrame::Box | QFrame::Raised);
    box->setSpacing(0);
    box->setMargin(0);
    box->setWindowIcon(window->windowIcon());
    box->setBackgroundColor(WindowGrey::kColour);
    box->setCaption(caption);
    QWidget *top = settingsBar(box, 4);
    box->boxLayout()->addWidget(top);
    auto *list = new PDataList(box, true, name);
    list->setFont(listFont());
    list->setCaption(listCaption);
    list->setColumnMovingEnabled(true);
    list->setDropEnabled(true);
    list->setColumnTitles(titles);
    QWidget *adjust = list->setButtonAdjustCols(top);
    adjust->setFixedHeight(adjust->sizeHint().height() - 3);
    top->layout()->addWidget(adjust);
    // addStretch belongs to QHBoxLayout and not to QLayout, hence the cast; it works because
    // settingsBar creates exactly that type. The stretch keeps the button at the left.
    qobject_cast<QHBoxLayout *>(top->layout())->addStretch(1);
    box->boxLayout()->addWidget(list, 1);
    // The window's menu and buttons act on its own rows, whatever window was active before.
    PatientsController *patients = window->patients();
    // With patients as the receiver, the connection ends when either the list or the controller is
    // destroyed, so the captured pointers are not used after that.
    QObject::connect(list, &PDataList::contextMenuRequested, patients,
                     [patients, list](int row, int col, const QPoint &pos) { patients->exportPopup(list, row, col, pos); });

    QWidget *bottom = settingsBar(box, 5);
    box->boxLayout()->addWidget(bottom);
    auto *editor = new PButton(QStringLiteral("--> Editor"), bottom);
    auto *pdf = new PButton(QStringLiteral("--> PDF"), bottom);
    // The PDF button is wired straight to the list; the other four get their connections from
    // connectExportButtons below.
    QObject::connect(pdf, &QPushButton::clicked, list, &PDataList::generatePDF);
    auto *word = new PButton(QStringLiteral("--> Word"), bottom);
    auto *excel = new PButton(QStringLiteral("--> Excel"), bottom);
    auto *print
        = new PButton(QIcon::fromTheme(QStringLiteral("document-print")), QString(), bottom);
    print->setToolTip(QStringLiteral("Drucken"));
    patients->connectExportButtons(list, editor, word, excel, print);
    for (QWidget *w :
         {static_cast<QWidget *>(editor), static_cast<QWidget *>(pdf), static_cast<QWidget *>(word),
          static_cast<QWidget *>(excel), static_cast<QWidget *>(print)})
        bottom->layout()->addWidget(w);
    // The caller gets the list and reaches the box through list->parentWidget(), so the list has
    // to stay a direct child of the box.
    return list;
}

// An evaluation whose query the database refused (a locked file, a table missing): told as such
// instead of an empty list that reads as "nothing invoiced".
void reportEvaluationFailure(const QString &caption, const QString &error)
{
    MessageWindow::notice(QStringLiteral(" Die Auswertung konnte nicht erstellt werden: \n ")
                              + error + QLatin1Char(' '),
                          6000, caption);
}

void showSettingsWindow(mainWindow *window, QWidget *box)
{
    // Last step for a finished box: the new sub window becomes its parent and copies the title as
    // it stands now, so the caption must be set before. setInWorkspace follows once the box has
    // its frame and before it is shown.
    QMdiSubWindow *sub = window->workspace()->addSubWindow(box);
    sub->setWindowTitle(box->windowTitle());
    if (auto *workBox = qobject_cast<PWorkBox *>(box))
        workBox->setInWorkspace();
    sub->show();
}

} // namespace

namespace {

// The connection in force before a failed test: the dialog comes back with the values that
// failed, and cancelling it puts this one back instead of leaving a connection that does not
// work (in memory and in db_con).
std::optional<ConnectionSettings> g_connectionBeforeFailedTest;

} // namespace

// Every window that shows or edits records reads and saves them through the connection: the
// workspace's windows (a box that holds no records says so), boxes of their own on the desktop
// and the invoice search window.
QStringList mainWindow::openRecordWindows() const
{
    // A widget that is not a PWorkBox counts as holding records. Just a PWorkBox can say
    // otherwise, so a new kind of window blocks a change of connection until it is made an
    // exception.
    const auto holdsRecords = [](const QWidget *w) {
        const auto *box = qobject_cast<const PWorkBox *>(w);
        return !box || box->holdsRecords();
    };
    QStringList open;
    if (m_workspace) {
        for (QMdiSubWindow *sub : m_workspace->subWindowList()) {
            // isHidden() is true for windows that were hidden on purpose; a minimized window
            // therefore still counts as open. Sub windows without a widget are passed over.
            if (!sub->isHidden() && sub->widget() && holdsRecords(sub->widget()))
                open << sub->windowTitle();
        }
    }
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // A box in the workspace is a child of its sub window and not a top-level widget, so it is
        // not listed a second time here.
        if (qobject_cast<PWorkBox *>(top) && top->isVisible() && holdsRecords(top))
            open << top->windowTitle();
    }
    // The search window may not have been created yet, hence the test for null before its state is
    // asked.
    if (billPrint *invoices = billPrintInstance(); invoices && !invoices->isHidden())
        open << invoices->windowTitle();
    return open;
}

void mainWindow::optionConnectDB()
{
    // Puts the remembered connection back into memory and into the file, then forgets it, so that
    // it is restored once. Without a remembered connection it does nothing. The caption is rebuilt
    // even when writing fails, since the settings in memory have changed by then.
    const auto restoreBeforeFailedTest = [this] {
        if (!g_connectionBeforeFailedTest)
            return;
        connectionSettings = *g_connectionBeforeFailedTest;
        g_connectionBeforeFailedTest.reset();
        if (ConnectionFile::write()) {
            MessageWindow::notice(QStringLiteral(" Die vorherige Datenbankverbindung ist "
                                                 "wieder eingestellt. "),
                                  2500, QStringLiteral("Test der Datenbankverbindung"));
        }
        rebuildCaption();
    };
    // Checked on each round, because the timer below can bring the user back here after windows
    // were opened in the meantime. A refusal then counts as giving up the failed attempt, and the
    // earlier connection is restored.
    const QStringList open = openRecordWindows();
    const QString refused = ConnectionSetup::refusalWhileOpen(open);
    if (!refused.isEmpty()) {
        MessageWindow::notice(refused, 0, QStringLiteral("Einstellen der Datenbankverbindung"));
        restoreBeforeFailedTest();
        return;
    }
    ConnectionDialog dialog(this);
    // Cancelling after a failed test ends the attempt and brings the earlier connection back;
    // cancelling a first dialog has nothing to restore.
    if (dialog.exec() != QDialog::Accepted) {
        restoreBeforeFailedTest();
        return;
    }
    // Copied before apply() runs, because after a failed test connectionSettings holds the values
    // that failed.
    const ConnectionSettings before = connectionSettings;
    WindowUpgradeFeedback feedback(this);
    switch (ConnectionSetup::apply(dialog.entered(), this, &feedback)) {
    case ConnectionSetup::Outcome::Declined:
        rebuildCaption();
        // The dialog is reopened from the event loop instead of by a direct call, so this round
        // returns and its dialog and feedback objects are destroyed first. A remembered connection
        // is kept for the next round.
        QTimer::singleShot(0, this, &mainWindow::optionConnectDB);
        return;
    case ConnectionSetup::Outcome::Failed:
        // Only the first failure in a row is remembered. With A working, a failed B stores A; if C
        // fails next, before holds B, but A stays remembered and is what cancelling restores.
        if (!g_connectionBeforeFailedTest)
            g_connectionBeforeFailedTest = before;
        // The pause of one and a half seconds lets this round finish, including the new caption,
        // before the dialog returns.
        QTimer::singleShot(1500, this, &mainWindow::optionConnectDB);
        break;
    // Ends the round without reopening the dialog; the caption and a remembered connection stay as
    // they are.
    case ConnectionSetup::Outcome::NotStored:
        return;
    case ConnectionSetup::Outcome::Connected:
    case ConnectionSetup::Outcome::Created:
        // The new connection works, so the earlier one must not come back when a later dialog is
        // cancelled.
        g_connectionBeforeFailedTest.reset();
        // A practice database that is there and sound again: the automatic backup that a warned
        // or declined start left unarmed is armed now.
        backupAuto();
        break;
    }
    rebuildCaption();
}

void mainWindow::optionAlterPassword()
{
    runPasswordChange(this);
}

void mainWindow::sqlToList()
{
    // The file is read while the history in memory is empty; after that the list in memory is the
    // one that counts.
    if (m_queryHistory.isEmpty())
        m_queryHistory = QueryHistory::read();
    QString statement;
    // The dialog works on the history and the statement through pointers, so both have to outlive
    // it. The statement is read after exec() has returned.
    dialogSQL dialog(this, &m_queryHistory, &statement);
    dialog.setWindowTitle(QStringLiteral("Datenbank mit SQL abfragen"));
    if (dialog.exec() != QDialog::Accepted || statement.trimmed().isEmpty())
        return;
    // The statement runs all the same; the user learns that it will be missing from the list
    // after the next start.
    QString error;
    if (!QueryHistory::write(m_queryHistory, &error))
        MessageWindow::notice(
            QStringLiteral(" Die Abfrage wurde nicht in sqlqueries.txt gespeichert: ") + error
                + QLatin1Char(' '),
            8000, QStringLiteral("SQL-Abfrage"));

    // Earlier results give way to the new one.
    for (PWorkBox *old : findChildren<PWorkBox *>(QStringLiteral("childSQLliste"))) {
        // In the workspace the sub window is the frame around the box, so it is the one to close;
        // a box without such a frame is closed itself.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(old->parentWidget()))
            sub->close();
        else
            old->close();
    }

    // No return lies between here and the restore at the end. An early exit added in between has
    // to restore the cursor as well, or the program keeps the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto *box = new PWorkBox(nullptr, "childSQLliste");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setFrameStyle(QFrame::Box | QFrame::Raised);
    box->setSpacing(0);
    box->setMargin(0);
    box->setWindowIcon(windowIcon());
    box->setBackgroundColor(WindowGrey::kColour);
    const QString caption
        = QStringLiteral("Liste gemäss SQL-Abfrage '") + statement + QLatin1Char('\'');
    box->setCaption(caption);

    QWidget *top = settingsBar(box, 4);
    box->boxLayout()->addWidget(top);
    auto *list = new PDataList(box, true, "sqlList");
    list->setFont(listFont());
    list->setCaption(caption);
    list->setColumnMovingEnabled(true);
    list->setDropEnabled(true);
    // The console ran the statement; its result is shown, not run a second time.
    list->setColumnTitles(dialog.columnNames());
    for (const QStringList &row : dialog.rows())
        list->addLine(row);

    top->layout()->addWidget(settingsFixedLabel(
        top, QStringLiteral("<nobr><b><font color=#500000>Suche in Spalte:&nbsp;</font></b>"),
        QStringLiteral("Suche in Spalte: "), 15));
    auto *columns = new QComboBox(top);
    // Filled from the same list as the column titles above, so the index of an entry is the number
    // of its column and setColSearch can use it unchanged.
    columns->addItems(dialog.columnNames());
    top->layout()->addWidget(columns);
    top->layout()->addWidget(settingsFixedLabel(
        top,
        QStringLiteral("<nobr><b><font color=#500000>&nbsp;&nbsp;Gesuchter Text:&nbsp;</font></b>"),
        QStringLiteral("  Gesuchter Text: "), 15));
    // Kept as a member, like the list below, because the combo box passes setColSearch nothing but
    // a column number.
    m_sqlSearch = list->setSearchEd(top, 0, false, true);
    top->layout()->addWidget(m_sqlSearch);
    auto *gap = new QLabel(top);
    gap->setFixedWidth(10);
    top->layout()->addWidget(gap);
    QWidget *adjust = list->setButtonAdjustCols(top);
    adjust->setFixedHeight(adjust->sizeHint().height() - 3);
    top->layout()->addWidget(adjust);
    // activated is sent when the user picks an entry, not when the program fills the box, so
    // building the window does not trigger a search change.
    connect(columns, QOverload<int>::of(&QComboBox::activated), this, &mainWindow::setColSearch);
    box->boxLayout()->addWidget(list, 1);
    m_sqlList = list;

    connect(list, &PDataList::contextMenuRequested, this, &mainWindow::exportListPopup);
    // The export slots wired below are given no list, so this one is registered as their target.
    // The lists from evaluationWindow are bound to their own buttons instead.
    patients()->setExportTarget(list);

    QWidget *bottom = settingsBar(box, 5);
    box->boxLayout()->addWidget(bottom);
    auto *editor = new PButton(QStringLiteral("--> Editor"), bottom);
    connect(editor, &QPushButton::clicked, this, &mainWindow::exportListToEditor);
    auto *pdf = new PButton(QStringLiteral("--> PDF"), bottom);
    connect(pdf, &QPushButton::clicked, list, &PDataList::generatePDF);
    auto *word = new PButton(QStringLiteral("--> Word"), bottom);
    connect(word, &QPushButton::clicked, this, &mainWindow::exportListToHtml);
    auto *excel = new PButton(QStringLiteral("--> Excel"), bottom);
    connect(excel, &QPushButton::clicked, this, &mainWindow::exportListToFile);
    auto *print
        = new PButton(QIcon::fromTheme(QStringLiteral("document-print")), QString(), bottom);
    print->setToolTip(QStringLiteral("Drucken"));
    connect(print, &QPushButton::clicked, this, &mainWindow::exportListPrint);
    for (QWidget *w :
         {static_cast<QWidget *>(editor), static_cast<QWidget *>(pdf), static_cast<QWidget *>(word),
          static_cast<QWidget *>(excel), static_cast<QWidget *>(print)})
        bottom->layout()->addWidget(w);

    QMdiSubWindow *sub = m_workspace->addSubWindow(box);
    sub->setWindowTitle(caption);
    box->setInWorkspace();
    sub->show();
    QApplication::restoreOverrideCursor();
}

void mainWindow::setColSearch(int column)
{
    if (m_sqlList && m_sqlSearch)
        m_sqlList->setColSearch(m_sqlSearch, column);
}

void mainWindow::sqlHelp()
{
    const QString file = programFolder() + QStringLiteral("sql_help.html");
    // Tested before the browser is built, so that a missing help file brings a message and not an
    // empty window.
    if (!QFile::exists(file)) {
        MessageWindow::notice(QStringLiteral(" Datei 'sql_help.html' im Ordner 'vesk0000' nicht "
                                             "gefunden. "),
                              6000, QStringLiteral("Fehler"));
        return;
    }
    // Created without a parent, so the help is a window of its own beside the main window, and
    // closing it frees it.
    auto *browser = new QTextBrowser;
    browser->setAttribute(Qt::WA_DeleteOnClose);
    browser->setWindowTitle(QStringLiteral("VESK Help  -  SQL Kurs für Statistik"));
    browser->setSource(QUrl::fromLocalFile(file));
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    browser->resize(screen.width() / 2, screen.height() / 2);
    // Centres the browser. On a free area of 1920 by 1040 at the origin it is 960 by 520; the
    // centres (959, 519) and (479, 259) give the corner (480, 260).
    browser->move(screen.center() - browser->rect().center());
    browser->show();
}

void mainWindow::optionMWSt()
{
    BillingValuesDialog dialog(this);
    dialog.exec();
}

void mainWindow::option_validator()
{
    // The mark is set from the returned state and not left to the click, because a checkable
    // action flips by itself when it is chosen, whatever the switch then did.
    const bool marked = runValidatorSwitch(this);
    if (m_menus) {
        if (QAction *entry = m_menus->action(MenuData::Mark::Validator))
            entry->setChecked(marked);
    }
}

// ---- the invoice options ------------------------------------------------------------------------

void mainWindow::optionBillPreviewSign()
{
    InvoiceOptions::askYesNo(InvoiceOptions::YesNoOption::PreviewMark);
}

void mainWindow::optionBillCopySign()
{
    InvoiceOptions::askYesNo(InvoiceOptions::YesNoOption::CopyWatermark);
}

void mainWindow::optionNachforderungTL()
{
    InvoiceOptions::askYesNo(InvoiceOptions::YesNoOption::SupplementTL);
}

void mainWindow::optionBillAdress()
{
    InvoiceOptions::editAddress(this);
}
void mainWindow::optionBillPostfach()
{
    InvoiceOptions::editPostBox(this);
}
void mainWindow::optionBillTitle()
{
    InvoiceOptions::editTitles(this);
}
void mainWindow::optionBillESR()
{
    InvoiceOptions::editSlipLayout(this);
}
void mainWindow::optionBillKalendarium()
{
    InvoiceOptions::editCalendar(this);
}
void mainWindow::optionBillPaytime()
{
    InvoiceOptions::editPaymentPeriod(this);
}
void mainWindow::optionStdDiagnose()
{
    InvoiceOptions::editStandardDiagnosis(this);
}
void mainWindow::optionBillPrint()
{
    InvoiceOptions::editPrintButtons(this);
}

void mainWindow::loadIconForBill()
{
    QFileDialog dialog(this, QStringLiteral("Logo-Grafik für Rechnung importieren"),
                       programFolder());
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Needed for what follows: the preview and the search for buttons work on the widgets of Qt's
    // own dialog, which a native dialog does not offer.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(
        {QStringLiteral("XPM-Grafikdateien (*.xpm *.XPM)"),
         QStringLiteral("BMP-Grafikdateien (*.bmp *.BMP)"),
         QStringLiteral("PNG-Grafikdateien (*.png *.PNG)"),
         QStringLiteral("JPEG-Grafikdateien (*.jpg *.jpeg *.JPG *.JPEG)"),
         QStringLiteral("GIF-Grafikdateien (*.gif *.GIF)"),
         QStringLiteral(
             "Alle Grafik-Dateien (*.xpm *.bmp *.png *.jpg *.jpeg *.gif *.XPM *.BMP *.PNG "
             "*.JPG *.JPEG *.GIF)")});
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Importieren"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Abbrechen"));
    auto *preview = new PImagePreview(&dialog);
    preview->setMinimumWidth(100);
    preview->installOn(&dialog);
    for (QPushButton *b : dialog.findChildren<QPushButton *>()) {
        b->setCursor(Qt::PointingHandCursor);
        // The replaced labels can be wider than the buttons. A text of 70 pixels needs 80: a
        // button of 75 gets that minimum, one of 90 is left alone.
        const int wide = b->fontMetrics().horizontalAdvance(b->text()) + 10;
        if (b->width() < wide)
            b->setMinimumWidth(wide);
    }
    // The test for an empty selection protects the call of first() below, which needs at least one
    // entry.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The logo is switched on only after it has been stored, so a failed import leaves the current
    // setting alone. Switching it off below follows the same rule.
    if (InvoiceOptions::storeLogo(dialog.selectedFiles().first()))
        setLogoOn(true);
}

void mainWindow::setOffIconForBill()
{
    if (InvoiceOptions::logoOff())
        setLogoOn(false);
}

// ---- the billing switches -----------------------------------------------------------------------

void mainWindow::showBillingSwitch(int submenuMark, int switchMark, bool on)
{
    // There may be no menu yet; the stored switch is not touched here, just its display.
    if (!m_menus)
        return;
    if (QAction *entry = m_menus->action(MenuData::Mark(submenuMark))) {
        // Has to come before setChecked, since a mark is shown on a checkable action only.
        entry->setCheckable(true);
        entry->setChecked(on);
    }
    // The text names what the next click will do, not the present state: a switch that is on reads
    // "Ausschalten".
    if (QAction *entry = m_menus->action(MenuData::Mark(switchMark)))
        entry->setText(on ? QStringLiteral("Ausschalten") : QStringLiteral("Einschalten"));
}

namespace {

// Toggles the switch, confirms its new state and shows it in the menu.
void runBillingSwitch(mainWindow *window, BillingSwitches::Switch which, MenuData::Mark submenu,
                      MenuData::Mark entry)
{
    bool stored = false;
    // Returns the state in force after the attempt, while stored tells whether it was saved. If
    // saving fails for a switch that is on, on stays true and no confirmation appears.
    const bool on = BillingSwitches::toggle(which, &stored);
    // Not stored: the switch stayed as it was and the user has been told why.
    if (stored)
        MessageWindow::notice(BillingSwitches::confirmation(which, on), 2000);
    // Runs in both cases, so that after a failed attempt too the menu shows the state the switch
    // really has.
    window->showBillingSwitch(int(submenu), int(entry), on);
}

} // namespace

void mainWindow::switchMediEAN()
{
    runBillingSwitch(this, BillingSwitches::Switch::MediEan, MenuData::Mark::MediEan,
                     MenuData::Mark::MediEanSwitch);
}

void mainWindow::switchLaborSuffix()
{
    runBillingSwitch(this, BillingSwitches::Switch::LabSupplement, MenuData::Mark::LabSupplement,
                     MenuData::Mark::LabSupplementSwitch);
}

void mainWindow::switchRFEcode()
{
    runBillingSwitch(this, BillingSwitches::Switch::RfeCode, MenuData::Mark::Rfe,
                     MenuData::Mark::RfeSwitch);
}

void mainWindow::switchReporting()
{
    runBillingSwitch(this, BillingSwitches::Switch::Reporting, MenuData::Mark::Reporting,
                     MenuData::Mark::ReportingSwitch);
}

void mainWindow::switchDavUzodoFAKTOR()
{
    // This switch reports through a structure of its own instead of going through
    // runBillingSwitch; when nothing was switched, neither the menu nor the service window is
    // touched.
    const BillingSwitches::ReductionChange change = BillingSwitches::toggleReductionFactor();
    if (!change.switched)
        return;
    showBillingSwitch(int(MenuData::Mark::Reduction), int(MenuData::Mark::ReductionSwitch),
                      change.on);
    MessageWindow::notice(BillingSwitches::confirmation(change), 10000,
                          QStringLiteral("Information"));
    // The first service window follows the new factor with its prices.
    for (QMdiSubWindow *sub : m_workspace->subWindowList()) {
        QWidget *w = sub->widget();
        const QString title = w ? w->windowTitle() : sub->windowTitle();
        // The service window is recognised by this word in its title, so a change to that title
        // has to be made here too. Minimized windows count, hidden ones are passed over.
        if (!title.contains(QLatin1String("Leistungserfassung"))
            || !(sub->isVisible() || sub->isMinimized()))
            continue;
        // Looked up and called by name, so a window without this slot is left as it is; the search
        // ends at the first match either way.
        if (w && w->metaObject()->indexOfSlot("kundeRefresh()") >= 0)
            QMetaObject::invokeMethod(w, "kundeRefresh");
        break;
    }
}

// ---- evaluations and the birthday reminder ------------------------------------------------------

void mainWindow::analyseTarifs()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PSQLiteDatabase db;
    if (!connectDatabase(&db)) {
        QApplication::restoreOverrideCursor();
        return;
    }
    const QList<QStringList> rows = BilledServices::rows(db);
    // Rows alone cannot tell a refused query from one that found nothing, so the error is read as
    // well, and before close() ends the connection.
    const QString error = db.lastError();
    db.close();
    const QString caption = QStringLiteral("Auswertung der verrechneten Leistungen");
    if (!error.isEmpty()) {
        QApplication::restoreOverrideCursor();
        reportEvaluationFailure(caption, error);
        return;
    }
    PDataList *list
        = evaluationWindow(this, "childAnalyseTarifs", caption, caption, BilledServices::titles());
    for (const QStringList &row : rows)
        list->addLine(row);
    // The box is shown once its rows are in; until then it is not part of the workspace.
    showSettingsWindow(this, list->parentWidget());
    QApplication::restoreOverrideCursor();
}

void mainWindow::diagnosenToList()
{
    dialogInput dialog(nullptr);
    dialog.setWindowTitle(QStringLiteral("Statistik erstellen"));
    dialog.resize(380, 180);
    QFont font(QStringLiteral("Courier"), 10);
    font.setWeight(75);
    dialog.setFont(font);
    // Last year is the suggestion, as the latest year that is complete: during 2025 the field
    // starts with 2024.
    const int lastYear = QDate::currentDate().year() - 1;
    dialog.inputLines->addTitle(QStringLiteral("Statistik Diagnosen"));
    dialog.inputLines->addNumberLine(QStringLiteral("Jahr"), 4, QString::number(lastYear));
    dialog.inputLines->addLine(QStringLiteral("Trennzeichen"), 10, QStringLiteral(",;"));
    dialog.inputLines->setFocusLine(0);
    dialog.inputLines->setForbidCopyPaste(true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString year = dialog.inputLines->text(0).trimmed();
    // Years that are too far back are dropped: in 2025 the limit is 2010, so 2011 is the earliest
    // one accepted. An empty field converts to 0 and is dropped as well.
    if (year.toInt() > QDate::currentDate().year() - 15)
        diagnosesStatistics(year, dialog.inputLines->text(1));
}

void mainWindow::diagnosesStatistics(const QString &year, const QString &separators)
{
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    auto *wait = new MessageWindow(QStringLiteral(" Erstellen der Statistik, bitte warten ... "));
    wait->setCaption(QStringLiteral("Diagnosen Statistik"));
    wait->removeCloseButton();
    wait->showCentered(0);
    // The message can be closed and destroyed before the work is done. The guarded pointer then
    // turns null, and the tests below skip the call to close().
    QPointer<MessageWindow> waiting(wait);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The database is needed for this step only; the statistics are built from the fetched rows
    // after it has been closed.
    const QList<QStringList> queryRows = DiagnosisStatistics::queryRows(db, year);
    const QString error = db.lastError();
    db.close();
    // A query the database refused would look like a year without diagnoses.
    if (!error.isEmpty()) {
        if (waiting)
            waiting->close();
        // Both ways out have to close the waiting message and restore the cursor; this is the one
        // for a refused query.
        QApplication::restoreOverrideCursor();
        reportEvaluationFailure(QStringLiteral("Diagnosen Statistik"), error);
        return;
    }
    PDataList *list = evaluationWindow(
        this, "childDiagnosenliste", QStringLiteral("Diagnosen Statistik"),
        QStringLiteral("Erstellung der Diagnosen-Statistik"), DiagnosisStatistics::titles());
    list->dataModel()->appendRows(DiagnosisStatistics::build(queryRows, year, separators));
    list->adjustAllColumnWidths();
    if (waiting)
        waiting->close();
    QApplication::restoreOverrideCursor();
    showSettingsWindow(this, list->parentWidget());
    // Adjusts the widths again one second after the window has appeared, when its layout has
    // settled. With the list as receiver, the timer call is dropped if the window has been closed
    // by then.
    QTimer::singleShot(1000, list, &PDataList::adjustAllColumnWidths);
}

void mainWindow::alarmBirthdays()
{
    // A negative number of days means no reminder; 0 passes and still loads the list for today's
    // date.
    const int days = BirthdayReminder::daysAhead();
    if (days < 0)
        return;
    const QList<QStringList> rows = BirthdayReminder::load(QDate::currentDate(), days);
    // Without a birthday in the period no window appears.
    if (rows.isEmpty())
        return;
    auto *box = new PWorkBox(nullptr, "childGeburtliste");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowIcon(windowIcon());
    box->setCaption(QStringLiteral("Geburtstage!"));
    box->setBackgroundColor(WindowGrey::kColour);
    auto *list = new PDataList(box, true, "birthdayReminder");
    list->setFont(QApplication::font());
    list->setColumnTitles(AddressLists::birthdayTitles());
    // The sort kinds are set before the rows are sorted below. Column 2 has to be compared as a
    // number, since as text "10" would come before "9".
    list->setColSortNumber(0);
    list->setColSortBirthday(1);
    list->setColSortNumber(2);
    list->setColAlignment(0, 4, 68);
    box->boxLayout()->addWidget(list, 1);
    // Escape closes the frame around the box in the workspace, or the box itself if it has none.
    // The box is the receiver, so the connection ends with it.
    connect(list, &PDataList::pressedEscapeKey, box, [box] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(box->parentWidget()))
            sub->close();
        else
            box->close();
    });
    list->dataModel()->appendRows(rows);
    // Sorts by column 2, which needs the rows in the model and the numeric order chosen above.
    list->sortColumn(0 + 2, true, true);
    list->setAutoAdjustCols();
    showSettingsWindow(this, box);
}

// ---- general options ----------------------------------------------------------------------------

void mainWindow::optionsServerMessages()
{
    GeneralOptions::editServerMessages(this);
}
void mainWindow::optionMenusLanguage()
{
    GeneralOptions::editMenuLanguage(this);
}
void mainWindow::optionPDFviewer()
{
    GeneralOptions::editPdfViewer(this);
}
void mainWindow::optionPathWordExcel()
{
    GeneralOptions::editOfficePaths(this);
}
void mainWindow::optionESRfiles()
{
    GeneralOptions::editEsrFiles(this);
}

void mainWindow::optionFont()
{
    bool ok = false;
    // When the dialog is cancelled, getFont returns the font it started with and ok is false; the
    // test avoids applying and announcing an unchanged font.
    const QFont font = QFontDialog::getFont(&ok, listFont(), this);
    if (ok)
        GeneralOptions::applyListFont(font, this);
}

void mainWindow::optionFontStd()
{
    // The standard is the main window's own font, not a fixed one.
    GeneralOptions::applyListFont(font(), this);
}

void mainWindow::optionBirthdays()
{
    const bool marked = GeneralOptions::editBirthdayNotice(this);
    if (m_menus) {
        if (QAction *entry = m_menus->action(MenuData::Mark::Birthdays)) {
            // Made checkable first, because otherwise the mark set in the next step would not
            // show.
            entry->setCheckable(true);
            entry->setChecked(marked);
        }
    }
}

void mainWindow::calendarShow()
{
    for (PWorkBox *old : findChildren<PWorkBox *>(QStringLiteral("PCalendarVBox"))) {
        // An open calendar is closed first, so a second call brings a fresh one showing today's
        // date instead of another window beside it.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(old->parentWidget()))
            sub->close();
        else
            old->close();
    }
    auto *box = new PWorkBox(nullptr, "PCalendarVBox");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowIcon(windowIcon());
    box->setCaption(QStringLiteral("Kalender"));
    // Lets openRecordWindows pass over the calendar; a box counts as holding records unless it
    // says so, and an open calendar would then block a change of the database connection.
    box->setHoldsNoRecords();
    box->setMargin(1);
    box->setFrameStyle(QFrame::Box | QFrame::Raised);
    box->boxLayout()->addWidget(new PCalendar(box, QDate::currentDate()));
    showSettingsWindow(this, box);
}

void mainWindow::setAtomTime()
{
    ClockSetting::showResult(ClockSetting::run());
}

// ---- colours ------------------------------------------------------------------------------------

void mainWindow::optionListColors()
{
    editListColors(standardListColors(), this);
    // The trees work with a copy of the list colours, so it has to be renewed before they are
    // redrawn below. This and the following steps run however the dialog was left.
    copyListColorsToTrees();
    // In use now either way; not stored, the next start would bring back the old colours unsaid.
    if (!saveListColors(listColorFileName())) {
        MessageWindow::notice(QStringLiteral(" Die Datei 'rgb_list' kann nicht geschrieben werden. "
                                             "\n\n Die Farben gelten nur bis zum Programmende. "),
                              4000, QStringLiteral("Fehler"));
    }
    for (PDataList *list : findChildren<PDataList *>()) {
        // Hidden lists need no call, as they are painted when they are shown. The update goes to
        // the viewport because a scrolling view draws its rows there.
        if (list->isVisible())
            list->viewport()->update();
    }
    for (PDataTree *tree : findChildren<PDataTree *>()) {
        if (tree->isVisible())
            tree->triggerUpdate();
    }
}

void mainWindow::optionInputColors()
{
    // Any result other than 1 ends here, with neither vesk.ini nor the open input lines touched.
    if (showInputColorsDialog(InputColors::defaults(), this) != 1)
        return;
    if (!saveInputColors(programFolder() + QStringLiteral("vesk.ini"))) {
        MessageWindow::notice(QStringLiteral(" Die Datei 'vesk.ini' kann nicht geschrieben werden. "
                                             "\n\n Die Farben gelten nur bis zum Programmende. "),
                              4000, QStringLiteral("Fehler"));
    }
    // Runs after a failed save too, so the open input lines show the new colours for the rest of
    // this session, as the message says.
    for (PInputLines *lines : findChildren<PInputLines *>())
        lines->updateColors();
}

void mainWindow::setRFEcodelist()
{
    CodeListEditors::editRfeCodes(this);
}
void mainWindow::setReportingList()
{
    CodeListEditors::editReportingList(this);
}

void mainWindow::optionDataKunde()
{
    GeneralOptions::editPatientColumns(this);
}
