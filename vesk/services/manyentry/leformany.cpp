// LEforMany: building the window, loading the cases, the patient forms and the help text.
#include "leformany.h"

#include "basetext.h"
#include "casedeletions.h"
#include "colouredbox.h"
#include "dialoginput.h"
#include "listfont.h"
#include "mainsettings.h"
#include "manyentrystore.h"
#include "messagewindow.h"
#include "ownerfiles.h"
#include "pbutton.h"
#include "pbuttonsunken.h"
#include "pcalendar.h"
#include "pcalendardialog.h"
#include "pdatainput.h"
#include "pinputlines.h"
#include "pdatalistmodel.h"
#include "plistedit.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "windowgrey.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

const QColor kBackground = WindowGrey::kColour;

QWidget *hbox(QWidget *parent, int spacing, int margin)
{
    return colouredBox(parent, true, spacing, margin, kBackground);
}

// The width is taken from measured, which repeats the visible text without its markup. When the
// html changes, measured has to change with it, or the label is cut or too wide.
QLabel *fixedLabel(QWidget *box, const QString &html, const QString &measured, int extra = 0)
{
    return fixedWidthLabel(box, html, measured, extra);
}

} // namespace

// The order matters: the calendar exists before the window whose buttons use it, and the grid
// exists before reload() fills it. The help text comes last and is what the lower pane shows at
// the start.
LEforMany::LEforMany(QWidget *parent, const char *name, Qt::WindowFlags flags)
    : PWorkBox(parent, name, flags)
{
    // Override cursors form a stack. reload() sets and restores one of its own, so this one stays
    // in force until the matching restore at the end.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_definedDate = QDate::currentDate();
    // Created without a parent, so no widget deletes it; the destructor has to.
    m_calendar = new PCalendarDialog(nullptr);
    m_calendar->calendar()->setDate(m_definedDate);
    buildWindow();
    reload();
    help();
    QApplication::restoreOverrideCursor();
}

LEforMany::~LEforMany()
{
    delete m_calendar;
}

// Builds the window from top to bottom: search bar, splitter with grid and information pane, then
// four rows of buttons. Called once by the constructor, before anything touches the grid.
void LEforMany::buildWindow()
{
    setWindowTitle(QStringLiteral("Leistungserfassung Tarmed-Positionen"));
    QWidget *search = hbox(this, 4, 4);
    search->setFixedHeight(32);
    boxLayout()->addWidget(search);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    // The panes get their new size when the handle is released, which spares redrawing a long
    // patient list during the drag. Neither pane can be dragged shut.
    splitter->setOpaqueResize(false);
    splitter->setChildrenCollapsible(false);
    boxLayout()->addWidget(splitter, 1);

    m_grid = new PListEdit(splitter, true, "manyGrid");
    m_grid->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_grid->setMinimumSize(100, 100);
    m_grid->setFont(listFont());
    m_grid->setAddLineOnDoubleClick(false);
    m_grid->setNoNewLines(true);
    m_grid->setAutoAdjustCols();
    m_grid->setDropEnabled(false);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The titles stand in the order of the column constants. A column added to one must be added
    // to the other at the same place.
    m_grid->setColumnTitles({QStringLiteral("Nr "), QStringLiteral("Fall-Nr"), QStringLiteral("Name      "),
                             QStringLiteral("Vorname "), QStringLiteral("geb.    "), QStringLiteral("Datum  "),
                             QStringLiteral("PositionNr"), QStringLiteral("Anzahl")});
    // Sorted as numbers, 9 comes before 10; sorted as text, "10" would come first. The date
    // columns need their own order for the same reason, as a displayed date does not sort by time
    // as text.
    for (int c : {NrCol, CaseCol, CountCol})
        m_grid->setColSortNumber(c);
    for (int c : {BirthCol, DateCol})
        m_grid->setColSortDate(c);
    for (int c : {NrCol, CaseCol, BirthCol, DateCol})
        m_grid->setColAlignment(c, 1, 68);
    // The flag is false for the columns that come from the patient record and true from DateCol
    // on, which are the date, position and count the user fills in. The loop relies on the column
    // constants being consecutive.
    for (int c = NrCol; c <= CountCol; ++c)
        m_grid->setColNotEditable(c, c >= DateCol);
    m_grid->showLineNumbers(true);
    m_grid->setLetterCol(NameCol);

    fixedLabel(search, QStringLiteral("<nobr><b><font color=#500000>Suche nach&nbsp;</font></b>"),
               QStringLiteral("Suche nach "), 10);
    fixedLabel(search, QStringLiteral("<nobr>&nbsp;Name:"), QStringLiteral("  Name:"));
    // The grid makes its own search fields, so it has to exist first, although the search bar
    // stands above it. The bar keeps its place because it was put into the layout earlier.
    search->layout()->addWidget(m_grid->setSearchEd(search, NameCol, false, true));
    fixedLabel(search, QStringLiteral("<nobr>&nbsp;&nbsp;Vorname:"), QStringLiteral("  Vorname:"));
    search->layout()->addWidget(m_grid->setSearchEd(search, FirstNameCol, false, true));
    fixedLabel(search, QString(), QString(), 10);
    PButtonSunken *adjust = m_grid->setButtonAdjustCols(search);
    // Slightly lower than its natural height to fit the bar; qMax keeps the height at 1 or more.
    adjust->setFixedHeight(qMax(1, adjust->sizeHint().height() - 4));
    search->layout()->addWidget(adjust);

    // The overloads with an int get the row from the grid's signal. The buttons and the menu call
    // the ones without an argument, so qOverload is needed to name the right one.
    connect(m_grid, &PDataList::pressedSpaceBar, this, qOverload<int>(&LEforMany::setDate));
    connect(m_grid, &PDataList::pressedDelete, this, qOverload<int>(&LEforMany::clearRowFields));
    connect(m_grid, &PDataList::pressedCopy, this, qOverload<int>(&LEforMany::copyToClipboard));
    connect(m_grid, &PDataList::pressedPaste, this, qOverload<int>(&LEforMany::pasteFromClipboard));
    connect(m_grid, &PDataList::clicked, this, [this](int row, int col, int, const QPoint &) { showPositions(row, col); });
    // Comes after the grid is made, because the menu connects itself to the grid's signal.
    setPopupMenu(true);

    // Added to the splitter after the grid, so it becomes the lower pane. It shows either the help
    // or the overview of the clicked case, both through m_info.
    m_infoBox = new QWidget(splitter);
    auto *infoLayout = new QVBoxLayout(m_infoBox);
    infoLayout->setContentsMargins(4, 4, 4, 4);
    infoLayout->setSpacing(4);
    m_info = new QTextBrowser(m_infoBox);
    QPalette p = m_info->palette();
    p.setColor(QPalette::Base, QColor(245, 240, 255));
    m_info->setPalette(p);
    m_info->setFont(listFont());
    infoLayout->addWidget(m_info);

    struct B {
        const char *text;
        std::function<void()> slot;
    };
    // One inner list is one row of buttons: entering and saving, the date to set and clearing,
    // showing and removing rows, loading from the database.
    const QList<QList<B>> rows = {
        {{"Datum setzen", [this] { setDate(); }},
         {"Position-Nr setzen", [this] { setTarmedPos(); }},
         {"Anzahl setzen", [this] { setNumber(); }},
         {"Speichern", [this] { save(); }},
         {"Hilfe", [this] { help(); }}},
        {{"Datum festlegen", [this] { defineDate(); }},
         {"+", [this] { defineDatePlus(); }},
         {"-", [this] { defineDateMinus(); }},
         {"Alle Datumsfelder leeren", [this] { clearAllDates(); }},
         {"Alle Positionsfelder leeren", [this] { clearAllTarmedPos(); }},
         {"Alle Anzahlfelder leeren", [this] { clearAllNumbers(); }},
         {"Alle Felder leeren", [this] { clearAllFields(); }}},
        {{"Nicht markierte Zeilen entfernen", [this] { hideUnselRows(); }},
         {"Markierte Zeilen entfernen", [this] { hideSelRows(); }},
         {"Leere Zeilen entfernen", [this] { hideEmptyRows(); }},
         {"Alle Patienten anzeigen", [this] { m_grid->showAllLines(); }}},
        {{"Alle Patienten in Behandlung von DB neu laden", [this] { reload(); }},
         {"Seit 1 Jahr aktuelle Patienten von DB neu laden", [this] { reloadLast(); }}}};
    for (int r = 0; r < rows.size(); ++r) {
        QWidget *row = hbox(this, r == 0 ? 5 : 2, r == 0 ? 4 : 2);
        boxLayout()->addWidget(row);
        if (r == 0) {
            // A label of width 0 still takes part in the layout, so the first row gets its spacing
            // once more at either end.
            auto *gap = new QLabel(row);
            gap->setFixedWidth(0);
            row->layout()->addWidget(gap);
        }
        for (const B &b : rows.at(r)) {
            const QString text = QString::fromUtf8(b.text);
            auto *button = new PButton(text, row);
            // The label is also the object name, so changing a text changes the name under which
            // the button can be found. The comparisons with "+", "-" and "Alle Patienten anzeigen"
            // depend on the texts too.
            button->setObjectName(text);
            const int width = button->fontMetrics().horizontalAdvance(QLatin1Char(' ') + text + QLatin1Char(' ')) + 20;
            // The two small buttons keep their width, while the others share the rest of the row
            // and are never narrower than their text.
            if (text == QLatin1String("+") || text == QLatin1String("-")) {
                button->setFixedWidth(width);
            } else {
                button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
                button->setMinimumWidth(width);
            }
            // A click leaves the keyboard focus where it was, so the arrow keys and the space bar
            // go on working in the grid. It also means that an open cell editor does not lose the
            // focus through the click; commitPendingEdit() can close it.
            if (text != QLatin1String("Alle Patienten anzeigen"))
                button->setFocusPolicy(Qt::NoFocus);
            // The connection keeps its own copy of the function, so it outlives the local list of
            // rows.
            connect(button, &QAbstractButton::clicked, this, b.slot);
            row->layout()->addWidget(button);
        }
        if (r == 0) {
            auto *gap = new QLabel(row);
            gap->setFixedWidth(0);
            row->layout()->addWidget(gap);
        }
    }
}

// Can be called repeatedly: switching on returns the existing menu, and switching off deletes it
// and returns null. A pointer from an earlier call is invalid after switching off.
QMenu *LEforMany::setPopupMenu(bool on)
{
    if (!on) {
        delete m_menu;
        m_menu = nullptr;
        return nullptr;
    }
    if (m_menu)
        return m_menu;
    m_menu = new QMenu(this);
    m_menu->addAction(QStringLiteral("Kopieren Ctrl+C"), this, qOverload<>(&LEforMany::copyToClipboard));
    m_menu->addAction(QStringLiteral("Einfügen Ctrl+V"), this, qOverload<>(&LEforMany::pasteFromClipboard));
    m_menu->addSeparator();
    QMenu *forms = m_menu->addMenu(QStringLiteral("Stammdaten anzeigen"));
    forms->addAction(QStringLiteral("Wichtigste Daten"), this, &LEforMany::kundeShowDatQuick);
    forms->addAction(QStringLiteral("Alle Daten"), this, &LEforMany::kundeShowDat);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Felder dieser Zeile leeren"), this, qOverload<>(&LEforMany::clearRowFields));
    // The connection stays when the menu is switched off. UniqueConnection prevents a second one
    // when it is switched on again, which would call popup() twice for one click.
    connect(m_grid, &PDataList::contextMenuRequested, this, &LEforMany::popup, Qt::UniqueConnection);
    return m_menu;
}

void LEforMany::popup(int row, int column, const QPoint &pos)
{
    // The menu actions carry no row, so the clicked cell is kept here for them; showPatientForm()
    // reads it. It is stored even while no menu exists.
    m_menuRow = row;
    m_menuCol = column;
    if (m_menu)
        m_menu->popup(pos);
}

// ---- loading ------------------------------------------------------------------------------------

bool LEforMany::openPractice(PSQLiteDatabase *db, bool quiet)
{
    // With another driver the result is false without a notice, whatever quiet says.
    if (connectionSettings.driver != QLatin1String("SQLite"))
        return false;
    db->setDatabaseName(programFolder() + connectionSettings.databaseFile);
    // The name is tested before opening, because an empty one would leave just the program folder
    // as the path. After true the caller has to close the database.
    if (!connectionSettings.databaseFile.isEmpty() && db->open())
        return true;
    if (!quiet)
        MessageWindow::notice(connectionSettings.databaseFile.isEmpty()
                                  ? QStringLiteral(" Datenbankverbindung nicht hergestellt! ")
                                  : QStringLiteral(" Datenbankverbindung zu '")
                                        + connectionSettings.databaseFile
                                        + QStringLiteral("' nicht hergestellt! \n"),
                              5000);
    return false;
}

// Replaces the list and forgets what belonged to the old rows. Typed entries are lost here without
// a question, so the callers settle them first.
void LEforMany::fillGrid(const QList<QStringList> &rows)
{
    m_grid->removeAllLines();
    m_loadedAt = CaseDeletions::stamp();
    // What was stored and what counts as a new entry is noted per row key. Notes left from the old
    // list could be taken for those of new rows.
    m_writtenRows.clear();
    m_newEntries.clear();
    m_workDropped = false;
    // Repainting is off while the lines are added, which keeps a long list from being redrawn line
    // by line.
    m_grid->setUpdatesEnabled(false);
    for (const QStringList &row : rows)
        m_grid->addLine(row);
    m_grid->setUpdatesEnabled(true);
    m_grid->clearSelection();
    m_grid->sortColumn(NameCol + 2, true, true);
    m_grid->adjustAllColumnWidths();
}

// A date alone is no work: only a row with a position or a count is looked at. Such a row is
// unsaved if it was never stored or if its date, position or count differs from what was stored.
// The same test serves the question, the saving and the dropping, so they agree on the rows.
bool LEforMany::rowHoldsUnsavedWork(int r) const
{
    const QString position = m_grid->cellValue(r, PositionCol).simplified();
    const QString typedCount = m_grid->cellValue(r, CountCol).simplified();
    if (position.isEmpty() && typedCount.isEmpty())
        return false;
    // Looked up by the key of the row and not by its number, since sorting can move a row. For an
    // unknown key value() gives an empty record, for which isSet() is false.
    const ManyEntry::WrittenRow written = m_writtenRows.value(m_grid->dataModel()->key(r));
    // Read as the save reads it: what is no count never equals a stored one.
    const ManyEntry::CountEntry entry = ManyEntry::readCount(typedCount);
    // With "2" stored, a typed "x" is read as no count, becomes empty here and differs from "2":
    // the row counts as unsaved.
    const QString count = entry.isCount() ? entry.text : QString();
    return !written.isSet() || written.date != m_grid->cellValue(r, DateCol).simplified()
           || written.position != position || written.count != count;
}

bool LEforMany::hasUnsavedWork() const
{
    // Once the user has given up the entries, cells that still differ must not raise the question
    // again.
    if (m_workDropped)
        return false;
    // A hidden row keeps its typing ("Alle Patienten anzeigen" shows it again): it counts too.
    for (int r = 0; r < m_grid->numRows(); ++r) {
        if (rowHoldsUnsavedWork(r))
            return true;
    }
    return false;
}

// Puts the cells back to what was last stored for the row. A row that was never stored has an
// empty record, so its date, position and count are emptied. Rows without unsaved work are not
// touched, so a date standing alone stays.
void LEforMany::dropUnsavedWork()
{
    for (int r = 0; r < m_grid->numRows(); ++r) {
        if (!rowHoldsUnsavedWork(r))
            continue;
        const QString key = m_grid->dataModel()->key(r);
        // Taken as a copy before the first cell is changed, so the three values come from one
        // state.
        const ManyEntry::WrittenRow written = m_writtenRows.value(key);
        setEntry(r, DateCol, written.date);
        setEntry(r, PositionCol, written.position);
        setEntry(r, CountCol, written.count);
        // The row holds what it stored again: the same entry, no new one.
        m_newEntries.remove(key);
    }
    // A row that still differs (a cell the grid would not take) counts as given up.
    m_workDropped = false;
    // The flag has to be false during this call, because hasUnsavedWork() gives false at once
    // while it is set. It ends up true only if something still differs.
    m_workDropped = hasUnsavedWork();
}

// Hidden rows are mentioned because the user cannot see them and saving brings them back. Without
// any, the usual question is enough; unsaved rows in view are not counted.
QString LEforMany::unsavedWorkQuestion() const
{
    int hidden = 0;
    for (int r = 0; r < m_grid->numRows(); ++r) {
        if (m_grid->isLineHidden(r) && rowHoldsUnsavedWork(r))
            ++hidden;
    }
    if (hidden == 0)
        return UnsavedWork::unsavedWorkQuestion();
    // One hidden row gives "Eine entfernte Zeile enthält", three give "3 entfernte Zeilen
    // enthalten".
    return QStringLiteral("Sie haben Daten geändert und noch nicht gespeichert!\n\n")
           + (hidden == 1 ? QStringLiteral("Eine entfernte Zeile enthält")
                          : QString::number(hidden) + QStringLiteral(" entfernte Zeilen enthalten"))
           + QStringLiteral(" Eingaben; «Ja» zeigt sie wieder an und speichert sie mit.\n\n"
                            "Sollen die Daten jetzt gespeichert werden?");
}

bool LEforMany::saveUnsavedWork()
{
    // Hidden rows are never saved: the rows with typing are shown again, so that "Ja" stores
    // everything the question counted and the report's line numbers can be found.
    for (int r = 0; r < m_grid->numRows(); ++r) {
        if (m_grid->isLineHidden(r) && rowHoldsUnsavedWork(r)) {
            // The model and the view each keep a hidden state. Both have to change, or they would
            // disagree about the row.
            m_grid->dataModel()->setRowHidden(r, false);
            m_grid->setRowHidden(r, false);
        }
    }
    // Rows have come back into view, so the numbers are set anew before the save reports by them.
    m_grid->showLineNumbers(true);
    save();
    // Judged by what is left and not by the save itself: a single row that could not be stored
    // makes the result false.
    return !hasUnsavedWork();
}

// The rows are read and the database is closed before the grid is touched. If the database does
// not open or no case is found, the old list stays.
void LEforMany::reload()
{
    // Filling the grid anew replaces what was typed: only after asking.
    if (!settleUnsavedWork())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PSQLiteDatabase db;
    QList<QStringList> rows;
    bool opened = openPractice(&db);
    if (opened) {
        rows = ManyEntry::casesInTreatment(db);
        db.close();
        // A failed opening is not reported here, since openPractice() has already shown its
        // notice.
        if (rows.isEmpty())
            MessageWindow::notice(QStringLiteral("Keine Patienten in Behandlung gefunden."), 4000);
        else
            fillGrid(rows);
    }
    QApplication::restoreOverrideCursor();
}

// Joins two lists: the recent cases and those without recorded services. Either may be empty; the
// grid is replaced when at least one has rows.
void LEforMany::reloadLast()
{
    if (!settleUnsavedWork())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QList<QStringList> recent;
    QList<QStringList> unbilled;
    {
        PSQLiteDatabase db;
        if (openPractice(&db)) {
            recent = ManyEntry::recentCases(db);
            db.close();
        }
    }
    {
        // A second connection in its own block: the first is closed and destroyed before this one
        // opens.
        PSQLiteDatabase db;
        if (openPractice(&db)) {
            bool noneBilled = false;
            unbilled = ManyEntry::unbilledCases(db, &noneBilled);
            db.close();
            // An empty list is not worth a notice when the query reports noneBilled, so the flag
            // has to be looked at together with the list.
            if (unbilled.isEmpty() && !noneBilled)
                MessageWindow::notice(QStringLiteral("Keine Patienten gefunden, bei denen noch "
                                                     "keine Leistungen erfasst wurden."),
                                      4000);
        }
    }
    if (recent.isEmpty() && unbilled.isEmpty()) {
        // This path leaves early and needs its own restore, or the wait cursor would stay for the
        // whole program.
        QApplication::restoreOverrideCursor();
        MessageWindow::notice(QStringLiteral("Keine Patienten gefunden."), 4000);
        return;
    }
    // fillGrid() sorts the joined list, so the two groups do not stay apart in the grid.
    fillGrid(recent + unbilled);
    QApplication::restoreOverrideCursor();
}

// ---- patient forms ------------------------------------------------------------------------------

void LEforMany::kundeShowDatQuick()
{
    showPatientForm(true);
}

void LEforMany::kundeShowDat()
{
    showPatientForm(false);
}

// Opens the form for the row of the context menu. The quick form can also fall back on the current
// row when no menu row is set; the full form does nothing then.
void LEforMany::showPatientForm(bool quick)
{
    if (m_grid->numRows() == 0)
        return;
    int row = m_menuRow;
    if (quick && row < 0) {
        if (m_grid->currentColumn() > 6)
            return;
        row = m_grid->currentRow();
    }
    if (row < 0 || row >= m_grid->numRows())
        return;
    bool okNr = false;
    bool okCase = false;
    const QString nr = m_grid->cellValue(row, NrCol).trimmed();
    const QString caseNr = m_grid->cellValue(row, CaseCol).trimmed();
    // Both numbers must be whole and at least 1. toInt() gives 0 for an empty or unreadable text,
    // so "", "abc" and "0" end here before a form is made.
    if (nr.toInt(&okNr) < 1 || !okNr || caseNr.toInt(&okCase) < 1 || !okCase)
        return;
    const QString folder = programFolder() + QStringLiteral("config_1");
    Platform::makeOwnerOnlyPath(folder);
    const QString file = folder + (quick ? QStringLiteral("/patienten_notw_1_vesk003.ini")
                                         : QStringLiteral("/patienten_1_vesk002.ini"));
    // The layout of the form comes from this file, so without it nothing is opened and no notice
    // appears.
    if (!QFileInfo::exists(file))
        return;
    auto *form = new PDataInput(nullptr, "");
    form->setFont(listFont());
    form->form()->loadLanguage(programFolder());
    form->setModalDialog();
    // show() returns at once, so the changed patient data cannot be read at the end of this
    // method. The form's signal starts the refresh when it is closed.
    connect(form, &PDataInput::closedForRefresh, this, &LEforMany::updateCurrentRow);
    form->setDatabase(connectionSettings.driver, programFolder() + connectionSettings.databaseFile,
                      connectionSettings.host, connectionSettings.port, connectionSettings.user,
                      connectionSettings.password);
    // Column names and values are parallel lists: nr goes with nr, f_nr with caseNr. The database
    // has to be set before, as the record is looked up through it.
    form->loadConfig(file, veskIniPath(), nullptr, nullptr,
                     {QStringLiteral("nr"), QStringLiteral("f_nr")}, {nr, caseNr});
    PInputLines *lines = form->form();
    // The full form is rearranged and resized while hidden, so the user does not see it jump. The
    // quick form keeps the layout of its file.
    if (!quick) {
        form->hide();
        lines->setFormatHV();
        lines->arrangeLines(true);
        form->resize(500, 600);
    }
    // Filling in the record is no change by the user. The mark is reset after loading, so that
    // only later typing counts.
    lines->setUnmodified();
    lines->adjustTriangle();
    // Uses the final size, so it comes after the resize. With the centre at (960, 540), a form of
    // 500 by 600 has its corner at (710, 240). Without a screen the position is left to the
    // system.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        form->move(screen->availableGeometry().center() - QPoint(form->width() / 2, form->height() / 2));
    form->show();
}

// Bridges a signal to updateRow(), which needs a row: it takes the one that is current when the
// form closes.
void LEforMany::updateCurrentRow()
{
    updateRow(m_grid->currentRow());
}

// Reads name, first name and date of birth of one case again and writes them into its row. Date,
// position and count are not touched, so unsaved typing survives.
void LEforMany::updateRow(int row)
{
    if (row < 0 || row >= m_grid->numRows())
        return;
    const QString nr = m_grid->cellValue(row, NrCol);
    const QString caseNr = m_grid->cellValue(row, CaseCol);
    PSQLiteDatabase db;
    if (!connectDatabase(&db)) {
        MessageWindow::notice(QStringLiteral(" Datenbankverbindung nicht hergestellt! "), 5000);
        return;
    }
    db.exec(QStringLiteral("SELECT name,gname,vorname,geb FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"), {nr, caseNr});
    const QList<QStringList> rows = db.rows();
    db.close();
    // The pair of numbers should name one record. With none or several, the row keeps its old
    // texts.
    if (rows.size() != 1)
        return;
    const QStringList r = rows.first();
    const QString name = r.value(0).trimmed();
    // A record without a name is shown under its gname.
    m_grid->setCellText(row, NameCol, name.isEmpty() ? r.value(1) : name);
    m_grid->setCellText(row, FirstNameCol, r.value(2).trimmed());
    const QString geb = r.value(3).trimmed();
    m_grid->setCellText(row, BirthCol, dateToDisplay(geb));
}

void LEforMany::selectAll()
{
    // Hidden rows are skipped below, so an earlier selection must go first: otherwise a hidden row
    // that was selected would stay so and be affected by the next action.
    m_grid->clearSelection();
    for (int r = 0; r < m_grid->numRows(); ++r) {
        if (!m_grid->isLineHidden(r))
            m_grid->selectionModel()->select(m_grid->model()->index(r, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// ---- overview and help --------------------------------------------------------------------------

void LEforMany::showPositions(int row, int column)
{
    Q_UNUSED(column)
    if (row < 0 || row >= m_grid->numRows())
        return;
    // Connects before clearing the pane: if that fails, the old text stays and no notice
    // interrupts the clicking.
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    m_info->clear();
    m_info->setFont(listFont());
    const QString html = ManyEntry::caseOverviewHtml(db, m_grid->cellValue(row, NrCol), m_grid->cellValue(row, CaseCol));
    db.close();
    m_info->setHtml(html);
}

// Shares the browser with showPositions(), so it replaces the overview of a case, and the next
// click on a row replaces the help.
void LEforMany::help()
{
    m_infoBox->show();
    m_info->setFont(listFont());
    m_info->clear();
    // k opens the emphasis and e closes it. They have to be used in pairs, or the rest of the text
    // is coloured too.
    const QString k = QStringLiteral("<b><font color=#005555>");
    const QString e = QStringLiteral("</font></b>");
    // The text quotes button labels and describes how saving treats dates, counts and corrected
    // rows. When a label or one of these rules changes, it has to be changed here as well.
    m_info->setHtml(
        QStringLiteral("<hr><b>Hilfe:</b><br><br>")
        + QStringLiteral("Mit diesem Dialog erfassen Sie ") + k + QStringLiteral("Tarmed-Leistungen") + e
        + QStringLiteral(" direkt in der Patientenliste. Er eignet sich, um dieselben Positionen bei vielen Patienten "
                         "täglich schnell zu erfassen. Andere Listen wie Medi, MiGeL, Labor oder Physio können hier "
                         "nicht erfasst werden.<br><br>")
        + QStringLiteral("Der Knopf ") + k + QStringLiteral("Hilfe") + e + QStringLiteral(" zeigt diesen Text wieder an.<br><br>")
        + QStringLiteral("Ein ") + k + QStringLiteral("Klick auf eine Zeile") + e
        + QStringLiteral(" zeigt die zuletzt erfassten Leistungen dieses Patienten.<br><br>")
        + QStringLiteral("Mit den ") + k + QStringLiteral("Pfeiltasten") + e
        + QStringLiteral(" wechseln Sie den Patienten, die ") + k + QStringLiteral("Leertaste") + e
        + QStringLiteral(" setzt das heutige Datum; mit ") + k + QStringLiteral("Datum festlegen") + e
        + QStringLiteral(" ändern Sie dieses Datum.<br><br>")
        + k + QStringLiteral("Position-Nr setzen") + e + QStringLiteral(" und ") + k + QStringLiteral("Anzahl setzen") + e
        + QStringLiteral(" setzen eine Positionsnummer oder eine Anzahl bei allen Patienten mit einem Datum.<br><br>")
        + QStringLiteral("Direkt erfassen Sie mit einem ") + k + QStringLiteral("Doppelklick") + e
        + QStringLiteral(" in eine Zelle; Sie wechseln mit den Pfeiltasten, Tab und Shift+Tab. Die Taste ") + k
        + QStringLiteral("H") + e + QStringLiteral(" setzt in einem Datumsfeld das heutige Datum. ") + k
        + QStringLiteral("ESC") + e + QStringLiteral(" oder ein Klick auf eine andere Zeile beendet die Eingabe.<br><br>")
        + k + QStringLiteral("Speichern") + e
        + QStringLiteral(" speichert alle Leistungen mit Datum, Positionsnummer und Anzahl. Nur eine eingegebene "
                         "Anzahl 0 löscht die Leistungen dieser Position an diesem Datum beim Patienten; eine leere "
                         "Anzahl oder ein Buchstabe wird abgewiesen. Ein Datum mehr als ein Jahr in der Zukunft oder "
                         "vor der Geburt, eine Anzahl über 100 und eine Position, die der Fall an diesem Tag schon "
                         "hat, werden vor dem Speichern nachgefragt. Ein Datum oder eine Position, "
                         "die Sie nach dem Speichern direkt in der Zelle korrigieren, ändert die gespeicherte "
                         "Leistung dieser Zeile; ein neues Datum mit der Leertaste oder den Knöpfen, eingefügte oder "
                         "geleerte und neu gefüllte Felder erfassen eine weitere Leistung. Die gespeicherten Leistungen "
                         "bearbeiten und verrechnen Sie weiter über das Hauptmenü 'LE/Faktura'->'Leistungen erfassen' "
                         "und 'Rechnungen generieren'.<br><br>")
        + QStringLiteral("Die weiteren Knöpfe entfernen markierte Zeilen oder leeren ganze Spalten; mehrere Zeilen "
                         "markieren Sie mit ")
        + k + QStringLiteral("Shift") + e + QStringLiteral(" oder ") + k + QStringLiteral("Ctrl") + e
        + QStringLiteral(".<br><br>") + k + QStringLiteral("Alle Patienten anzeigen") + e
        + QStringLiteral(" zeigt entfernte Zeilen mit ihren Eingaben wieder an; ") + k
        + QStringLiteral("'Neu laden von DB'") + e
        + QStringLiteral(" lädt die ganze Liste neu und leert alle Eingaben.<br><br>")
        + QStringLiteral("Ein Klick mit der ") + k + QStringLiteral("rechten Maustaste") + e
        + QStringLiteral(" öffnet ein Menü, um die Stammdaten eines Patienten anzuzeigen oder eine Zeile zu "
                         "leeren.<br><br>"));
}

#include "moc_leformany.cpp"

// Text in an open cell editor is not in the grid yet. Code that reads the cells has to call this
// first, or it sees the old value. It is harmless when the grid does not exist.
void LEforMany::commitPendingEdit()
{
    if (m_grid)
        m_grid->commitOpenEditor();
}
