/*
 * Shows one law's tax-point values in an editable table and writes them back as a whole list.
 * Choosing a law sets m_law, after which setTitles builds the columns and loadTpw fills them, in
 * that order. Edits stay in the table until storeTpw checks them and saves against m_loaded, the
 * rows last read. The changed-line marks and m_rowsRemoved together tell the close protocol
 * whether work is unsaved. An update queries for values or has a separate host object download a
 * list; both ways end in updateTpwEnd, which replaces the table rows but leaves storing to the
 * user.
 */
#include "tpwwindow.h"

#include "basetext.h"
#include "cantons.h"
#include "dialoginput.h"
#include "invoicesettings.h"
#include "listboxes.h"
#include "messagesink.h"
#include "pbutton.h"
#include "pdateedit.h"
#include "pftp.h"
#include "pinputlines.h"
#include "plistedit.h"
#include "pprogressbars.h"
#include "practicedatabase.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "pworkbox.h"
#include "taxpointupdate.h"
#include "tpwlistdownload.h"
#include "waitcursor.h"
#include "windowgrey.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Returned by reference, so setDownloadHost assigns through the same call that reads it. The
// QPointer does not own the host and turns null when the host is destroyed.
QPointer<QObject> &downloadHost()
{
    static QPointer<QObject> host;
    return host;
}

// A host set explicitly wins. Without one, or after it was destroyed, the search falls to the
// top-level widgets; nullptr means neither was found, and downloadTpwList then tells the user
// instead of starting.
QObject *currentDownloadHost()
{
    if (downloadHost())
        return downloadHost();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // The class is matched by its meta-object name, so its header is not needed here. Renaming
        // that class would break the match without a compile error.
        if (w->inherits("mainWindow"))
            return w;
    }
    return nullptr;
}

} // namespace

TPW_Window::TPW_Window(QWidget *parent)
    : UnsavedWorkDialog(parent)
{
    setModal(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Active, QPalette::ButtonText, QColor(80, 0, 0));
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Window, WindowGrey::kColour);
    setPalette(pal);

    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(1, 1, 1, 1);
    box->setSpacing(3);

    auto *choiceRow = new QHBoxLayout;
    choiceRow->setContentsMargins(4, 4, 4, 4);
    choiceRow->setSpacing(4);
    auto *label = new QLabel(QStringLiteral("<nobr>&nbsp;Gesetz auswählen:"), this);
    // The width is measured on plain text, because the label's own text holds markup that
    // fontMetrics would count as characters. The two leading spaces stand in for the &nbsp; and
    // the gap.
    label->setFixedWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("  Gesetz auswählen:")) + 4);
    m_choice = new QComboBox(this);
    m_choice->addItems(TaxPointTable::lawChoices());
    m_choice->setEditable(false);
    choiceRow->addWidget(label);
    choiceRow->addWidget(m_choice, 1);
    box->addLayout(choiceRow);

    m_table = new PListEdit(this, true, "tpwList");
    m_table->setAddLineOnDoubleClick(true);
    m_table->setFrameStyle(54);
    m_table->setMinimumSize(100, 100);
    box->addWidget(m_table, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 4, 4, 4);
    auto *newButton = new PButton(QStringLiteral("NEU"), this);
    auto *save = new PButton(QStringLiteral("Speichern"), this);
    m_update = new PButton(QStringLiteral("Aktualisieren"), this);
    auto *close = new PButton(QStringLiteral("Schliessen"), this);
    auto *remove = new PButton(style()->standardIcon(QStyle::SP_TrashIcon), QString(), this);
    remove->setFixedWidth(32);
    remove->setToolTip(QStringLiteral("Aktuelle Zeile löschen"));
    auto *printButton = new PButton(style()->standardIcon(QStyle::SP_FileIcon), QString(), this);
    printButton->setToolTip(QStringLiteral("Drucken"));
    // The casts give the braced list one element type: m_update is already a QPushButton pointer,
    // the others are PButton pointers. The order of the list is the order of the buttons in the
    // row.
    for (QPushButton *b : {static_cast<QPushButton *>(newButton), static_cast<QPushButton *>(save), m_update,
                           static_cast<QPushButton *>(close), static_cast<QPushButton *>(remove),
                           static_cast<QPushButton *>(printButton)})
        buttons->addWidget(b);
    box->addLayout(buttons);

    // textActivated is emitted for a choice the user makes, not for setCurrentText. setLaw and
    // updateTpwEnd can therefore correct the shown entry without starting another change of law.
    connect(m_choice, &QComboBox::textActivated, this, &TPW_Window::setLaw);
    connect(newButton, &QPushButton::clicked, this, &TPW_Window::newTpw);
    connect(save, &QPushButton::clicked, this, &TPW_Window::saveTpw);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(remove, &QPushButton::clicked, this, &TPW_Window::deleteTpw);
    connect(m_update, &QPushButton::clicked, this, &TPW_Window::actualizeTpw);
    connect(printButton, &QPushButton::clicked, this, &TPW_Window::print);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        popup(m_table->currentRow(), m_table->currentColumn(), m_table->mapToGlobal(p));
    });

    // The titles come first because they make the columns that the loaded rows are put into.
    setTitles();
    loadTpw();
    m_table->setAutoAdjustCols();
    setMinimumSize(450, 380);
}

// Lays out the table for m_law: column 0 holds the value, 1 and 2 the dates from and to, 3 the row
// number. The same numbers are used by shownRows, hasUnsavedValues and deleteTpw, so a new column
// has to be carried through all of them.
void TPW_Window::setTitles()
{
    setWindowTitle(m_law + QStringLiteral(": Taxpunktwerte mit Datum"));
    // New titles make the columns anew: their editors (a number with three decimals, dates
    // completed as in every date cell) are set up again after them.
    m_table->setColumnTitles({QStringLiteral("TPW    ") + m_law + QLatin1Char(' '), QStringLiteral("Datum von"),
                              QStringLiteral("Datum bis"), QString()});
    m_table->setColDecimals(0, 3);
    m_table->setColMaxLength(0, 6);
    m_table->setColAlignment(0, Qt::AlignRight | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter);
    for (int dc : {1, 2}) {
        m_table->setColAlignment(dc, Qt::AlignCenter, Qt::AlignCenter);
        m_table->setColSortDate(dc);
    }
    for (int dc : {0, 1, 2})
        m_table->setColNotEditable(dc, true);
    m_table->setColNotEditable(3, false);
    // The hidden number travels with its row: shownRows hands it back for saving, and deleteTpw
    // tells a stored row from a new one by it.
    m_table->hideCol(3);
    m_table->setCaption(QStringLiteral("Liste der Taxpunktwerte ") + m_law);
}

// Takes every line with its cell texts unchanged, blank lines included. Entry r of the result is
// table line r, which storeTpw relies on when a check names a row by its index.
QList<TaxPointRow> TPW_Window::shownRows() const
{
    QList<TaxPointRow> rows;
    for (int r = 0; r < m_table->numRows(); ++r)
        rows.append({m_table->cellText(r, 0), m_table->cellText(r, 1), m_table->cellText(r, 2),
                     m_table->cellText(r, 3)});
    return rows;
}

// Replaces the table with the stored list of m_law and makes that list the new starting point: no
// line counts as changed, no row as removed, and m_loaded holds what was read. Unsaved edits are
// lost here, so callers settle them first.
void TPW_Window::loadTpw()
{
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    WaitCursor wait;
    QList<TaxPointRow> rows;
    QString error;
    m_table->removeAllLines();
    if (!TaxPointTable::load(&db, m_law, &rows, &error))
        Messages::show({QStringLiteral(" Die Taxpunktwerte konnten nicht gelesen werden. "), 2500,
                        QStringLiteral("Fehler"), 0, 0, 0});
    for (const TaxPointRow &row : rows)
        m_table->addLineRaw({row.value, row.from, row.to, row.nr});
    // A list the practice does not keep shows the value pricing takes for it, unstored: opening
    // the window stores nothing, "Speichern" keeps the list.
    if (rows.isEmpty() && error.isEmpty()) {
        // An empty error separates a list that is not kept from one that could not be read; after
        // a failed read no substitute value is shown.
        const TaxPointRow unkept = TaxPointTable::unkeptRow(m_law);
        if (!unkept.value.isEmpty())
            m_table->addLineRaw({unkept.value, unkept.from, unkept.to, unkept.nr});
    }
    m_table->clearChangedLines();
    // Taken from the rows read, not from the table: a value shown unstored is left out, so the
    // next save compares with what the database really returned.
    m_loaded = rows;
    m_rowsRemoved = false;
}

// A changed line counts once its value cell holds more than blanks. A line added with "NEU" and
// left without a value therefore raises no question on closing.
bool TPW_Window::hasUnsavedValues() const
{
    if (m_rowsRemoved)
        return true;
    for (int row : m_table->changedLines())
        if (!m_table->cellText(row, 0).trimmed().isEmpty())
            return true;
    return false;
}

int TPW_Window::askUnsaved()
{
    return ListBoxes::ask(ListBoxes::question(
        this, windowTitle(),
        QStringLiteral("Sie haben Daten geändert und noch nicht gespeichert!\n\n"
                       "Sollen diese jetzt gespeichert werden?"),
        {QStringLiteral("Ja"), QStringLiteral("Nein"), QStringLiteral("Abbrechen")}));
}

// Works as a transaction on the view: either unsaved work is settled and key, titles and rows all
// change, or nothing does. It returns no result, so a caller that must know compares law keys
// afterwards, as updateTpwEnd does.
void TPW_Window::setLaw(const QString &choice)
{
    const QString key = TaxPointTable::lawKey(choice);
    if (choice == m_lawText)
        return;
    // Cancelled, or the save failed: the list stays with its edits.
    if (!settleUnsavedWork()) {
        // The combo box already shows the new choice and has to be put back. m_lawText starts as
        // the bare key, which is completed to the entry's text: "KVG" has 3 characters and becomes
        // "KVG (Tarmed)", while a longer text is used as it is.
        m_choice->setCurrentText(m_lawText.size() == 3 ? m_lawText + QStringLiteral(" (Tarmed)")
                                                        : m_lawText);
        return;
    }
    m_table->clearChangedLines();
    // The key is set before the two calls at the end, as both setTitles and loadTpw read m_law.
    m_law = key;
    m_lawText = choice;
    const QString lower = key.toLower();
    // Lists whose key starts with "phy" or "lab", in either case of letters, get no update button.
    m_update->setEnabled(!lower.startsWith(QLatin1String("phy")) && !lower.startsWith(QLatin1String("lab")));
    setTitles();
    loadTpw();
}

void TPW_Window::newTpw()
{
    m_table->editNew();
    m_table->adjustAllColumnWidths();
}

// Removes the current line in one of two ways: a line without a stored number goes at once, a
// stored one after a question. Neither way touches the database.
void TPW_Window::deleteTpw()
{
    const int row = m_table->currentRow();
    if (m_table->numRows() == 0 || row < 0)
        return;
    bool ok = false;
    const int nr = m_table->cellText(row, 3).trimmed().toInt(&ok);
    // An empty or non-numeric cell makes toInt fail, and 0 is treated the same: the line was not
    // read from storage under a number. Removing it leaves m_rowsRemoved alone, since the stored
    // list does not lose a row by it.
    if (!ok || nr == 0) {
        m_table->removeLine(row);
        return;
    }
    if (ListBoxes::ask(ListBoxes::question(this, QStringLiteral("Achtung!"),
                                           QStringLiteral("Zeile löschen?"),
                                           {QStringLiteral("Ja"), QStringLiteral("Nein")}))
        != 0)
        return;
    // The row goes from the list; "Speichern" stores the list without it, after checking that
    // the stored list is still the one shown.
    m_table->removeLine(row);
    // The removed line can no longer appear among the changed lines, so without this flag closing
    // the window would drop the deletion unasked.
    m_rowsRemoved = true;
}

// Row and column are ignored, because deleteTpw reads the table's current row itself. exec waits
// for the choice and returns null when the menu is dismissed, which matches no action.
void TPW_Window::popup(int, int, const QPoint &pos)
{
    QMenu menu(this);
    QAction *remove = menu.addAction(QStringLiteral("Zeile löschen"));
    remove->setShortcut(QKeySequence::Delete);
    if (menu.exec(pos) == remove)
        deleteTpw();
}

void TPW_Window::print()
{
    m_table->print(m_table->caption());
}

// The result can be dropped here, as storeTpw reports success and failure to the user itself; the
// close protocol uses it through saveUnsavedWork.
void TPW_Window::saveTpw()
{
    storeTpw();
}

QList<TaxPointRow> TPW_Window::rowsToStore() const
{
    // The dates as every date cell completes them ("1.1.26", "311225"); a text that reads as no
    // date stays as typed, for the check to name it.
    QList<TaxPointRow> rows = shownRows();
    for (TaxPointRow &row : rows) {
        // The pointers let one loop rewrite both dates of the copied row in place. The table cells
        // keep what was typed.
        for (QString *date : {&row.from, &row.to}) {
            const QDate day = PDateEdit::parse(*date);
            if (day.isValid())
                *date = dateText(day);
        }
    }
    return rows;
}

// Runs in stages that each may stop it: complete the dates, check the rows, ask about open
// periods, connect, save. It returns true after a successful save and false otherwise, so that a
// pending close or change of law does not go on over unsaved values.
bool TPW_Window::storeTpw()
{
    const QString failedTitle = QStringLiteral("FEHLER beim Taxpunktwerte speichern");
    QList<TaxPointRow> rows = rowsToStore();
    bool anyValue = false;
    for (const TaxPointRow &row : rows)
        anyValue = anyValue || !row.value.trimmed().isEmpty();
    // Rows without a single value skip the check and go to the save, whose noValues answer has its
    // own message below.
    if (anyValue) {
        const TaxPointTable::Check checked = TaxPointTable::check(rows);
        if (!checked.refusal.isEmpty()) {
            Messages::show(QLatin1Char(' ') + checked.refusal
                               + QStringLiteral(" \n\n Die Taxpunktwerte wurden nicht gespeichert, "
                                                "die Eingaben bleiben im Fenster. "),
                           0, failedTitle);
            return false;
        }
        // A new value starting while an open one runs: the open one ends the day before, when
        // the user agrees; otherwise nothing is stored.
        for (const TaxPointTable::Check::OpenPeriod &open : checked.openPeriods) {
            if (ListBoxes::ask(ListBoxes::question(this, QStringLiteral("Taxpunktwerte speichern"),
                                                   open.question,
                                                   {QStringLiteral("Ja"), QStringLiteral("Nein")}))
                != 0) {
                Messages::show(QStringLiteral(" Die Zeiträume der Taxpunktwerte überschneiden sich. "
                                              "\n\n Die Taxpunktwerte wurden nicht gespeichert, die "
                                              "Eingaben bleiben im Fenster. "),
                               0, failedTitle);
                return false;
            }
            rows[open.row].to = open.closeOn;
            m_table->setCurrentIndex(m_table->model()->index(open.row, 2 + 2));
            m_table->setText(open.closeOn);
        }
    }
    // The connection is made after the questions, so the database is not held open while a dialog
    // waits for the user.
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return false;
    TaxPointTable::SaveResult result;
    // Read before the database is closed below; the failure message names the file.
    const QString databaseFile = db.databaseName();
    {
        // The braces end the wait cursor before any of the following messages or questions
        // appears.
        WaitCursor wait;
        // m_loaded goes along as the state the edits were based on. When the stored list no longer
        // agrees with it, the result comes back with changedUnderneath instead of overwriting the
        // other change.
        result = TaxPointTable::save(&db, m_law, rows, &m_loaded);
        db.close();
    }
    if (result.ok) {
        // The list is read again: the stored rows are numbered in the order saved.
        loadTpw();
        Messages::show(QStringLiteral(" Speichern war erfolgreich. "), 1600,
                       QStringLiteral("Taxpunktwerte speichern"));
        return true;
    }
    // Both answers end in false: after reloading, the user's edits are gone and the other values
    // should be seen, and after keeping, the edits are still unsaved. Neither may let a close
    // continue.
    if (result.changedUnderneath) {
        if (ListBoxes::ask(ListBoxes::question(
                this, QStringLiteral("Taxpunktwerte speichern"),
                QStringLiteral("Die Taxpunktwerte ") + m_law
                    + QStringLiteral(" wurden inzwischen an anderer Stelle geändert. Ihre "
                                     "Änderungen wurden nicht gespeichert und bleiben im "
                                     "Fenster.\n\nDie gespeicherten Werte neu laden? Ihre "
                                     "Änderungen gehen dabei verloren."),
                {QStringLiteral("Neu laden"), QStringLiteral("Behalten")}))
            == 0)
            loadTpw();
        return false;
    }
    if (result.noValues)
        Messages::show(QStringLiteral(" Es ist kein Taxpunktwert eingetragen. \n\n"
                                      " Die gespeicherten Werte bleiben unverändert. "),
                       6000, failedTitle);
    else if (!result.refusal.isEmpty())
        Messages::show(QLatin1Char(' ') + result.refusal
                           + QStringLiteral(" \n\n Die Taxpunktwerte wurden nicht gespeichert, die "
                                            "Eingaben bleiben im Fenster. "),
                       0, failedTitle);
    else
        // The save is one transaction: what failed (a full disk, a lock) left the stored values
        // as they were.
        Messages::show(QStringLiteral(" Speichern war nicht erfolgreich: die Datenbank %1 konnte "
                                      "nicht geschrieben werden (%2). \n\n Die gespeicherten "
                                      "Taxpunktwerte bleiben unverändert, die Änderungen bleiben im "
                                      "Fenster erhalten. ")
                           .arg(QDir::toNativeSeparators(databaseFile),
                                result.error.isEmpty() ? QStringLiteral("unbekannter Fehler") : result.error),
                       0, failedTitle);
    return false;
}

void TPW_Window::commitPendingEdit()
{
    // A value still in its cell editor counts as typed.
    m_table->commitOpenEditor();
}

// Clears both things hasUnsavedValues looks at; clearing one alone would bring the question up
// again. The rows themselves stay as shown until the next load.
void TPW_Window::dropUnsavedWork()
{
    m_table->clearChangedLines();
    m_rowsRemoved = false;
}

int TPW_Window::askUnsavedWork()
{
    const int answer = askUnsaved();
    // Answer 0 saves and 1 drops; everything else, including 2, cancels, so an unexpected answer
    // loses no work.
    return answer == 0 ? Save : answer == 1 ? Drop : Cancel;
}

void TPW_Window::hideEvent(QHideEvent *event)
{
    // A later download of another window must not reach this table.
    dropDownloadHandler();
    QDialog::hideEvent(event);
}

// ---- update of the values -------------------------------------------------------------------

void TPW_Window::setDownloadHost(QObject *host)
{
    downloadHost() = host;
}

// May be called at any time and repeatedly, since the handles are reset to empty ones. While they
// are connected, the next downloadOk or downloadFailed of the host reaches this window, whoever
// started that download.
void TPW_Window::dropDownloadHandler()
{
    if (m_downloadOk)
        disconnect(m_downloadOk);
    if (m_downloadFailed)
        disconnect(m_downloadFailed);
    m_downloadOk = QMetaObject::Connection();
    m_downloadFailed = QMetaObject::Connection();
}

// Has to run before runUpdate: the query reads both members, and updateTpwEnd reads them again,
// possibly much later, to pick the rows out of the list.
void TPW_Window::setUpdateChoice(const QString &law, const QString &cantonChoice)
{
    m_updateLaw = law;
    m_updateCanton = TaxPointUpdate::cantonMember(cantonChoice);
}

void TPW_Window::actualizeTpw()
{
    if (!updateTpwBegin())
        return;
    runUpdate();
}

// The query's answer decides the path: empty means results are at hand and updateTpwEnd is called
// directly, the text about a missing installation leads to the download, and any other text is
// shown as the error.
void TPW_Window::runUpdate()
{
    // updateTpwEnd prefers this text to the downloaded file, so a result left from an earlier
    // update would hide the new list.
    m_updateResult.clear();
    const QString answer = queryTarmedTpv();
    if (answer.isEmpty())
        updateTpwEnd();
    else if (answer.contains(QLatin1String("nicht installiert")))
        downloadTpwList();
    else
        Messages::show({answer, 7000, QStringLiteral("Taxpunktwerte aktualisieren. Fehler:"), 0, 0, 0});
}

// Finds the provider's row and turns its canton text into a code, for example " Bern " into "BE".
// A text that fits no canton rule is kept as it is; a failed connection, a missing table or a
// missing row gives an empty proposal.
QString TPW_Window::proposedCanton()
{
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return QString();
    const QString chef = therapistSetting(QStringLiteral("chefNr"), QStringLiteral("1"));
    // The defaults are nested: chefNrLe if it is set, else chefNr, else "1".
    const QString provider = therapistSetting(QStringLiteral("chefNrLe"), chef);
    if (!db.tableExists(QStringLiteral("therapeuten_1_vesk")))
        return QString();
    db.exec(QStringLiteral("SELECT kanton,plz FROM therapeuten_1_vesk WHERE nr = ?;"), {provider});
    if (!db.lastError().isEmpty() || db.rowCount() == 0)
        return QString();
    const QStringList row = db.rows().value(0);
    QString canton = cantonCode(row.value(0).simplified());
    const QString plz = row.value(1).trimmed();
    // The postal code is asked when the canton field is blank. The length matters because the
    // lookup takes the two characters starting 5 places after the match, which fits four digits
    // and one separator: "3000 BE" gives "BE".
    if (canton.isEmpty() && plz.size() == 4)
        canton = cantonForPostalCode(plz);
    return canton;
}

// Returns false when the dialog is cancelled, leaving the law and canton of an earlier update
// untouched.
bool TPW_Window::updateTpwBegin()
{
    QString proposal;
    {
        WaitCursor wait;
        proposal = proposedCanton().toUpper();
    }
    dialogInput dialog(this);
    dialog.setWindowTitle(QStringLiteral("Taxpunktwerte aktualisieren"));
    dialog.resize(360, 180);
    PInputLines *lines = dialog.inputLines;
    lines->addTitle(QStringLiteral("Versicherungsgesetz"));
    lines->addComboLine(QStringLiteral("Gesetz"), TaxPointUpdate::lawChoices(), m_law.toUpper());
    lines->setLineKey(QStringLiteral("Gesetz"));
    lines->addTitle(QStringLiteral("Kanton der Leistungserbringung"));
    lines->addComboLine(QStringLiteral("Kanton"), TaxPointUpdate::cantonChoices(), proposal);
    lines->setLineKey(QStringLiteral("Kanton"));
    lines->setForbidCopyPaste(true);
    lines->setFocusLine(0);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The lines are read by position, law first and canton second, as added above; another input
    // line put before or between them would shift these numbers.
    setUpdateChoice(lines->text(0), lines->text(1));
    return true;
}

QString TPW_Window::queryTarmedTpv()
{
    WaitCursor wait;
    QString result;
    const QString answer = TaxPointUpdate::queryTarmedTpv(m_updateLaw, m_updateCanton, &result);
    // The result is kept when there is no error text; otherwise m_updateResult stays as it was.
    if (answer.isEmpty())
        m_updateResult = result;
    return answer;
}

// Starts the download and returns without waiting. The host's slots take over once the server
// answers, and the work goes on in updateTpwEnd or updateTpwFailed when the host signals the end.
void TPW_Window::downloadTpwList()
{
    QObject *host = currentDownloadHost();
    if (!host) {
        Messages::show({QStringLiteral(" Die Taxpunktwerte-Liste kann nicht heruntergeladen werden. "), 4000,
                        QStringLiteral("Taxpunktwerte aktualisieren. Fehler:"), 0, 0, 0});
        return;
    }
    if (m_downloadBox)
        m_downloadBox->deleteLater();
    // A window of its own above this modal dialog.
    auto *box = new PWorkBox(this, "tpwDownload", Qt::Window);
    // Closing deletes the box, and the QPointer m_downloadBox then turns null by itself, which is
    // why it is tested before each use.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setCaption(QStringLiteral("Aktualisieren der Taxpunktwerte"));
    box->setEmitClosed(true);
    // This lock is also the mark of a running download that ownDownloadRunning reads. It has to be
    // released by the time the host signals the end, or updateTpwEnd and updateTpwFailed take the
    // signal for another download's.
    box->forbidClose();
    auto *log = new QTextEdit(box);
    log->setReadOnly(true);
    log->setWindowTitle(TpwListDownload::logCaption());
    auto *bars = new PProgressBars(box);
    box->resize(370, 400);
    if (QScreen *screen = QApplication::primaryScreen())
        box->move(screen->availableGeometry().center() - QPoint(185, 200));
    box->show();
    m_downloadBox = box;
    connect(box, &QObject::destroyed, this, [this] { dropDownloadHandler(); });
    // The host is known here as a plain QObject, so the slot is called by name. The argument types
    // must be spelled as in the slot's declaration, as Qt compares them as text at run time.
    QMetaObject::invokeMethod(host, "setDownloadWindow", Q_ARG(QWidget *, box), Q_ARG(QTextEdit *, log),
                              Q_ARG(PProgressBars *, bars));

    const UpdateServer server = UpdateServer::fromSettings();
    // The box is the parent, so the connection object is destroyed together with the window that
    // shows its progress.
    auto *ftp = new PFtp(box);
    ftp->setLogView(log);
    ftp->setProgressBars(bars);
    ftp->setHostName(server.host);
    connect(ftp, SIGNAL(connected(QTextEdit *, PFtp *, PProgressBars *)), host,
            SLOT(connectedToServer(QTextEdit *, PFtp *, PProgressBars *)));
    // After the host, which connects the cancel button anew when the login has succeeded.
    connect(ftp, SIGNAL(connected(QTextEdit *, PFtp *, PProgressBars *)), this, SLOT(watchDownloadCancel()));
    connect(ftp, SIGNAL(unconnected(QTextEdit *)), host, SLOT(unconnectedToServer(QTextEdit *)));
    connect(ftp, SIGNAL(notLogged(QTextEdit *)), host, SLOT(notLoggedToServer(QTextEdit *)));
    bars->disconnectCancel();
    connect(bars->cancelButton, SIGNAL(clicked()), host, SLOT(listUpdateCancel()));
    watchDownloadCancel();
    // Older handles must be cut before they are overwritten: a lost connection could not be
    // dropped any more, and one signal would then run updateTpwEnd twice.
    dropDownloadHandler();
    m_downloadOk = connect(host, SIGNAL(downloadOk()), this, SLOT(updateTpwEnd()));
    m_downloadFailed = connect(host, SIGNAL(downloadFailed()), this, SLOT(updateTpwFailed()));
    // Started last, when all signals are connected, so that no early answer is missed.
    ftp->connectToHost(server.host, server.port);
    ftp->login(server.user, server.password);
}

void TPW_Window::watchDownloadCancel()
{
    // A download the user stops ends without a signal: the window then waits for none, and the
    // end of a later download of another window is not taken for this one's.
    // The host connects its cancel to clicked() and drops every such connection when it ends,
    // so the window looks after the release, once the click has been handled: a download that
    // no longer holds its window open was stopped.
    auto *bars = m_downloadBox ? m_downloadBox->findChild<PProgressBars *>() : nullptr;
    if (!bars)
        return;
    connect(bars->cancelButton, &QPushButton::released, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (!ownDownloadRunning())
                dropDownloadHandler();
        });
    }, Qt::UniqueConnection);
}

// Without a box the answer is false. The direct call of updateTpwEnd from runUpdate needs this,
// since no download was made.
bool TPW_Window::ownDownloadRunning() const
{
    // The download host lets the window close only once this window's download has ended.
    return m_downloadBox && m_downloadBox->isCloseForbidden();
}

// Takes the values from m_updateResult or, if that is empty, from the list file in the program
// folder. Every early return before the rows are replaced leaves the table's values to the user as
// they were, apart from a change of law he agreed to.
void TPW_Window::updateTpwEnd()
{
    // The end of another download (a list of the update windows) is not this window's: it waits
    // for its own list and reads nothing before.
    if (ownDownloadRunning())
        return;
    // One download, one update: later downloads are none of this window's business.
    dropDownloadHandler();
    WaitCursor wait;
    if (m_downloadBox) {
        // A box left open by an earlier failed download is closed here too; the lock has to go
        // first or close would be refused.
        m_downloadBox->allowClose();
        m_downloadBox->close();
    }
    QString text = m_updateResult;
    if (text.isEmpty()) {
        QFile file(QDir(programFolder()).filePath(TaxPointUpdate::listFileName()));
        if (!file.open(QIODevice::ReadOnly)) {
            Messages::show({QStringLiteral(" Die Taxpunktwerte-Liste ") + file.fileName()
                                + QStringLiteral(" kann nicht gelesen werden. "),
                            0, QStringLiteral("Taxpunktwerte aktualisieren. Fehler:"), 0, 0, 0});
            return;
        }
        text = QString::fromLatin1(file.readAll());
    }
    if (text.trimmed().isEmpty())
        return;
    const QString caption = QStringLiteral("Taxpunktwerte ") + m_updateLaw + QStringLiteral(" in ") + m_updateCanton;
    bool found = false;
    const QList<TaxPointRow> rows = TaxPointUpdate::parseResults(text, m_updateLaw, m_updateCanton, &found);
    if (!found) {
        Messages::show({QStringLiteral(" Keine Resultate erhältlich. "), 2600, caption, 0, 0, 0});
        return;
    }
    // The values are those of the law the update was asked for: the list of that law is shown
    // first, and typing in the list shown is settled before it is replaced.
    const QString law = m_updateLaw.trimmed().toUpper();
    const QString choice = law + QStringLiteral(" (Tarmed)");
    // Tested before setLaw, which itself does not check that a text is one of the entries.
    if (m_choice->findText(choice) < 0) {
        Messages::show({QStringLiteral(" Für das Gesetz ") + m_updateLaw
                            + QStringLiteral(" werden keine Taxpunktwerte geführt. "),
                        4000, caption, 0, 0, 0});
        return;
    }
    if (law != m_law) {
        setLaw(choice);
        // setLaw settles unsaved edits itself; an unchanged m_law means the user cancelled or the
        // save failed, and the downloaded rows are then not shown.
        if (m_law != law)
            return;
        m_choice->setCurrentText(choice);
    } else if (!settleUnsavedWork()) {
        return;
    }
    m_table->removeAllLines();
    for (const TaxPointRow &row : rows)
        m_table->addLineRaw({row.value, row.from, row.to, row.nr});
    // Marks the new rows as unsaved, so closing asks about them. m_loaded still holds the stored
    // list, which is what the later save has to compare with.
    m_table->setAllLinesChanged();
    Messages::show({QStringLiteral(" Daten aktualisiert. Bitte noch speichern! "), 2200, caption, 0, 0, 0});
}

void TPW_Window::updateTpwFailed()
{
    if (ownDownloadRunning())
        return;
    dropDownloadHandler();
    // The rows shown stay as they are; the download window keeps the reasons in red.
    if (m_downloadBox)
        m_downloadBox->raise();
    Messages::show({QStringLiteral(" Die Taxpunktwerte wurden nicht aktualisiert: die Taxpunktwerte-Liste "
                                   "konnte nicht heruntergeladen werden. Die Tabelle bleibt unverändert; "
                                   "die Gründe stehen im Fenster \"Aktualisieren der Taxpunktwerte\". "),
                    0, QStringLiteral("Taxpunktwerte aktualisieren. Fehler:"), 0, 0, 0});
}

#include "moc_tpwwindow.cpp"
