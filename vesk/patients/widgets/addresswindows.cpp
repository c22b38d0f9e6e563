// The address and birthday list windows, their vCards and web searches.
#include "addresswindows.h"

#include "colouredbox.h"
#include "desktop.h"
#include "ownerfiles.h"
#include "windowgrey.h"
#include "listfont.h"
#include "listtexts.h"
#include "messagewindow.h"
#include "patientscontroller.h"
#include "pbutton.h"
#include "pbuttonsunken.h"
#include "pdatalist.h"
#include "pdatalistmodel.h"
#include "piconfactory.h"
#include "practicedatabase.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "pworkbox.h"
#include "startfolder.h"
#include "vcard.h"
#include "webdirectories.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Fixes the colour, so that the nested bars of both list windows do not show as patches against
// the window's own grey.
QWidget *box(QWidget *parent, bool horizontal, int spacing, int margin)
{
    return colouredBox(parent, horizontal, spacing, margin, WindowGrey::kColour);
}

// Adds a label and the list's search field for data column dc side by side. html is the label's
// text with markup, measured the same words without it; keep the two in step when a label changes.
void searchField(QWidget *bar, PDataList *list, const QString &html, const QString &measured, int dc)
{
    fixedWidthLabel(bar, html, measured);
    bar->layout()->addWidget(list->setSearchEd(bar, dc, false, true));
}

// A function-local static, created empty on first use and shared by every AddressWindows; an empty
// asker means that askFolder() shows the real dialog.
AddressWindows::FolderAsker &folderAsker()
{
    static AddressWindows::FolderAsker asker;
    return asker;
}


} // namespace

// Returns the asker that was set before, so that a caller can put it back when it is done.
AddressWindows::FolderAsker AddressWindows::setFolderAsker(FolderAsker asker)
{
    FolderAsker old = folderAsker();
    folderAsker() = std::move(asker);
    return old;
}

// Taken from the directory table, which also supplies the address openDirectory() opens, so the
// button text and its target stay together.
QString AddressWindows::firstDirectoryName()
{
    return WebDirectories::name(WebDirectories::Directory::First);
}

QString AddressWindows::secondDirectoryName()
{
    return WebDirectories::name(WebDirectories::Directory::Second);
}

// The main window owns this object. The three pointers are QPointers that turn null when their
// object is destroyed, which is why the methods test them before use.
AddressWindows::AddressWindows(QMainWindow *mainWindow, QMdiArea *workspace, PatientsController *patients)
    : QObject(mainWindow)
    , m_main(mainWindow)
    , m_workspace(workspace)
    , m_patients(patients)
{
    setObjectName(QStringLiteral("addressWindows"));
}

// Turns null by itself when the address window is closed: the window is deleted on close, its list
// goes with it and the QPointer notices. Callers must test the result each time.
PDataList *AddressWindows::target() const
{
    return m_addressList;
}

// Works in two passes. The first looks by title for a sub window that is visible or minimised and
// notes whether it is maximised; the second runs only if one was found and closes the boxes with
// the given object name. The result goes to place(), so that a reopened list keeps its maximised
// state.
bool AddressWindows::closeOld(const QString &caption, const char *name)
{
    bool maximized = false;
    bool any = false;
    for (QMdiSubWindow *sub : m_workspace->subWindowList()) {
        QWidget *w = sub->widget();
        const QString title = w ? w->windowTitle() : sub->windowTitle();
        if (title == caption && (sub->isVisible() || sub->isMinimized())) {
            maximized = maximized || sub->isMaximized();
            any = true;
        }
    }
    if (any) {
        for (PWorkBox *old : m_main->findChildren<PWorkBox *>(QLatin1String(name))) {
            // After place() the box sits inside a QMdiSubWindow, so the frame is closed and not
            // just its content, which would leave an empty frame behind.
            if (auto *sub = qobject_cast<QMdiSubWindow *>(old->parentWidget()))
                sub->close();
            else
                old->close();
        }
    }
    return maximized;
}

// Puts a finished window into the workspace and sizes it to its rows and columns. The list must be
// filled before, as its row count and column contents decide the size; extraHeight is the height
// of the button bar's tallest kind of button.
void AddressWindows::place(PWorkBox *window, PDataList *list, int extraHeight, bool maximized)
{
    QMdiSubWindow *sub = m_workspace->addSubWindow(window);
    window->setInWorkspace();
    sub->setWindowTitle(window->windowTitle());
    // A maximised window fills the workspace, so the measuring of columns and rows below is
    // skipped.
    if (maximized) {
        sub->showMaximized();
        return;
    }
    // Limits the rows Qt measures for a column's width to about 200, so that a long list does not
    // delay the opening.
    list->horizontalHeader()->setResizeContentsPrecision(200);
    int width = 15;
    for (int c = 0; c < list->numCols(); ++c) {
        // The first and the last column keep their width but still count towards the sum. With 12
        // columns, 1 to 10 are adjusted and 0 to 11 are added to the starting 15.
        if (c >= 1 && c <= list->numCols() - 2)
            list->adjustColumn(c);
        width += list->columnWidth(c);
    }
    // With 10 rows of 20 pixels and an extra height of 30 this gives 200 + 30 + 80 = 310, raised
    // to the window's minimum if that is larger.
    int height = qMax(list->rowHeight(0) * list->numRows() + extraHeight + 80, window->minimumSizeHint().height());
    const int available = m_workspace->viewport()->height() - 34;
    // Too many rows to show at once: in a viewport 734 high the window stops at 700 and the rest
    // is scrolled, with 30 pixels more width allowed for.
    if (height > available) {
        height = available;
        width += 30;
    }
    sub->resize(qMin(width, m_workspace->viewport()->width()), height);
    sub->show();
    m_workspace->setActiveSubWindow(sub);
}

// Closes an open address list, builds a new one, fills it with the patients in therapy and then
// places it. Returns null when the main window, workspace or controller is gone; a failed database
// connection still gives a window, with an empty list.
PWorkBox *AddressWindows::showAddresses()
{
    if (!m_main || !m_workspace || !m_patients)
        return nullptr;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Must come before the new window is placed, because the old window's maximised state is lost
    // once it is closed.
    const bool maximized = closeOld(QStringLiteral("Adressliste"), "childAdressliste");

    // Made without a parent, as place() hands it to the workspace. Delete-on-close matters beyond
    // memory: it is what makes target() null after closing.
    auto *window = new PWorkBox(nullptr, "childAdressliste");
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Adressliste"));
    window->setFrameStyle(QFrame::Box | QFrame::Raised);
    window->setSpacing(0);
    window->setMargin(0);
    window->setWindowIcon(QIcon(PIconFactory(QStringLiteral("patList"))));
    window->setBackgroundColor(WindowGrey::kColour);

    QWidget *search = box(window, true, 4, 4);
    window->boxLayout()->addWidget(search);
    auto *list = new PDataList(window, true, "addressList");
    list->setFont(listFont());
    list->setCaption(QStringLiteral("Adressliste"));
    list->setColumnTitles(AddressLists::titles(AddressLists::Content::Therapy));
    list->setColSortBirthday(3);
    list->setColumnMovingEnabled(true);
    list->setLetterCol(1);
    window->boxLayout()->addWidget(list, 1);
    // Has to be set before refill() is called below, which works on target() and would return at
    // once without it.
    m_addressList = list;

    fixedWidthLabel(search,
                    QStringLiteral("<nobr><b><font color=#500000>Suche nach&nbsp;</font></b>"),
                    QStringLiteral("Suche nach "), 10);
    searchField(search, list, QStringLiteral("<nobr>&nbsp;Name:"), QStringLiteral("  Name:"), 1);
    searchField(search, list, QStringLiteral("<nobr>&nbsp;&nbsp;Vorname:"), QStringLiteral("  Vorname:"), 2);
    searchField(search, list, QStringLiteral("<nobr>&nbsp;&nbsp;Ort:"), QStringLiteral("  Ort:"), 7);
    fixedWidthLabel(search, QString(), QString(), 10);
    search->layout()->addWidget(list->setButtonAdjustCols(search));

    // The connection ends with this object or the list. exec() returns after the menu has closed
    // and its action has run, so the menu, which belongs to the caller, can be deleted right away.
    connect(list, &PDataList::contextMenuRequested, this, [this](int row, int col, const QPoint &pos) {
        if (QMenu *menu = popupMenu(row, col)) {
            menu->exec(pos);
            delete menu;
        }
    });
    refill(AddressLists::Content::Therapy);

    auto *gap = new QLabel(window);
    gap->setFixedHeight(0);
    window->boxLayout()->addWidget(gap);
    QWidget *buttons = box(window, true, 2, 2);
    window->boxLayout()->addWidget(buttons);
    QWidget *rows = box(buttons, false, 2, 0);
    buttons->layout()->addWidget(rows);
    QWidget *row1 = box(rows, true, 2, 0);
    QWidget *row2 = box(rows, true, 2, 0);
    rows->layout()->addWidget(row1);
    rows->layout()->addWidget(row2);
    // Makes a button whose text is also its object name, so a changed text changes the name under
    // which the button can be found. The slot is tied to context and is dropped when that object
    // is destroyed.
    auto add = [](QWidget *row, const QString &text, std::function<void()> slot, QObject *context) {
        auto *b = new PButton(text, row);
        b->setObjectName(text);
        QObject::connect(b, &QAbstractButton::clicked, context, slot);
        row->layout()->addWidget(b);
    };
    using C = AddressLists::Content;
    add(row1, QStringLiteral("Patienten in Behandlung"), [this] { refill(C::Therapy); }, this);
    add(row1, QStringLiteral("Alle Patienten"), [this] { refill(C::All); }, this);
    add(row1, QStringLiteral("Austritte"), [this] { refill(C::Leave); }, this);
    add(row1, QStringLiteral("Zuweiser"), [this] { refill(C::Referrer); }, this);
    // The slots ask for target() at the moment of the click and hold no list pointer of their own,
    // so they act on the current list or do nothing.
    add(row2, QStringLiteral("Liste -> PDF"), [this] { if (PDataList *t = target()) t->generatePDF(); }, this);
    add(row2, QStringLiteral("Liste -> Word"), [this] { if (m_patients) m_patients->exportToWord(target()); }, this);
    add(row2, QStringLiteral("Liste -> Excel"), [this] { if (m_patients) m_patients->exportToExcel(target()); }, this);
    add(row2, QStringLiteral("Liste -> vCard"), [this] { listToVCards(); }, this);
    add(row2, QStringLiteral("Zeile -> vCard"), [this] { rowToVCard(); }, this);
    add(row2, QStringLiteral("Zeile -> ") + firstDirectoryName(), [this] { rowToFirstDirectory(); }, this);
    add(row2, QStringLiteral("Zeile -> ") + secondDirectoryName(), [this] { rowToSecondDirectory(); }, this);
    auto *print = new PButton(QString(), buttons);
    print->setIcon(QIcon(PIconFactory(QStringLiteral("printAll"))));
    connect(print, &QAbstractButton::clicked, this, [this] { if (m_patients) m_patients->exportPrint(target()); });
    buttons->layout()->addWidget(print);

    place(window, list, print->sizeHint().height(), maximized);
    list->sortColumn(1 + 2, true, true);
    QApplication::restoreOverrideCursor();
    return window;
}

// Swaps the rows of the open address list for another content. Titles change together with the
// rows, since referrers have other columns than patients; content() then reports what is shown.
void AddressWindows::refill(AddressLists::Content content)
{
    PDataList *list = target();
    if (!list)
        return;
    // Connected before anything is cleared, so a failed connection leaves the old rows, titles and
    // content in place.
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Hidden while titles and rows are out of step, which avoids showing and repainting the
    // half-changed table.
    list->hide();
    list->removeAllLines();
    list->setColumnTitles(AddressLists::titles(content));
    const QList<QStringList> rows = AddressLists::load(db, content);
    db.close();
    list->dataModel()->appendRows(rows);
    m_content = content;
    // sortColumn() is given the data column plus 2. Referrers have the ZSR number in data column 1
    // and are sorted by column 2, hence 4; patients by column 1, hence 3.
    if (m_addressList)
        m_addressList->sortColumn((content == AddressLists::Content::Referrer ? 2 : 1) + 2, true, true);
    list->show();
    list->adjustAllColumnWidths();
    QApplication::restoreOverrideCursor();
}

// Looks the record up by the first two cells of the row, as the list holds just part of it. A row
// out of range, a failed connection or an empty record leaves the clipboard as it was.
void AddressWindows::copyReferrer(int row)
{
    PDataList *list = target();
    if (!list || row < 0 || row >= list->numRows())
        return;
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return;
    const QString record = AddressLists::referrerRecord(db, list->cellText(row, 0), list->cellText(row, 1));
    db.close();
    if (record.isEmpty())
        return;
    // On systems with a separate mouse selection, such as X11, the text goes there too, so that a
    // middle click pastes it as well.
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->setText(record, QClipboard::Clipboard);
    if (clipboard->supportsSelection())
        clipboard->setText(record, QClipboard::Selection);
}

// Takes the controller's export menu for the row and puts the copy action in front when referrers
// are shown. The referrers are recognised by the column titles, so changing those titles also
// affects this menu.
QMenu *AddressWindows::popupMenu(int row, int tableCol)
{
    PDataList *list = target();
    if (!m_patients || !list)
        return nullptr;
    // Stored after the null test, so a call that yields no menu keeps the row of the one before.
    m_popupRow = row;
    QMenu *menu = m_patients->exportPopupMenu(list, row, tableCol);
    // While the address window shows the referrers, their record can be copied for a form.
    const bool referrers = list->caption() == QLatin1String("Adressliste") && list->numDataCols() > 11
                           && list->dataModel()->column(1).title.contains(QLatin1String("ZSR"))
                           && list->dataModel()->column(11).title.contains(QLatin1String("Patient"));
    // Both inserts go before the same action, which gives copy, separator, first export. A menu
    // without actions has no first one and is left alone.
    if (referrers && !menu->actions().isEmpty()) {
        QAction *first = menu->actions().first();
        auto *copy = new QAction(QStringLiteral("Zuweiser dieser Zeile kopieren"), menu);
        // The row is captured by value: the action copies the row that was clicked, even if the
        // current row differs.
        connect(copy, &QAction::triggered, this, [this, row] { copyReferrer(row); });
        menu->insertAction(first, copy);
        menu->insertSeparator(first);
    }
    return menu;
}

// Builds the birthday list much like the address list, but fills it once: there is no refill, so
// opening it again is what brings it up to date.
PWorkBox *AddressWindows::showBirthdays()
{
    if (!m_main || !m_workspace || !m_patients)
        return nullptr;
    // A trial connection, made before the old window is closed: if the database cannot be reached,
    // the list already open stays. The real query connects anew further down.
    PSQLiteDatabase check;
    if (!connectDatabase(&check))
        return nullptr;
    check.close();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool maximized = closeOld(QStringLiteral("Geburtstagsliste"), "childGeburtliste");

    auto *window = new PWorkBox(nullptr, "childGeburtliste");
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Geburtstagsliste"));
    window->setFrameStyle(QFrame::Box | QFrame::Raised);
    window->setSpacing(0);
    window->setMargin(0);
    window->setWindowIcon(QIcon(PIconFactory(QStringLiteral("patList"))));
    window->setBackgroundColor(WindowGrey::kColour);
    QWidget *search = box(window, true, 4, 4);
    window->boxLayout()->addWidget(search);
    auto *list = new PDataList(window, true, "birthdayList");
    list->setFont(listFont());
    list->setCaption(QStringLiteral("Geburtstagsliste"));
    list->setColumnTitles(AddressLists::birthdayTitles());
    list->setColSortNumber(0);
    list->setColSortBirthday(1);
    list->setColSortNumber(2);
    list->setColAlignment(0, 1, 68);
    list->setColumnMovingEnabled(true);
    list->setLetterCol(3);
    window->boxLayout()->addWidget(list, 1);
    m_birthdayList = list;
    fixedWidthLabel(search,
                    QStringLiteral("<nobr><b><font color=#500000>Suche nach&nbsp;</font></b>"),
                    QStringLiteral("Suche nach "), 10);
    searchField(search, list, QStringLiteral("<nobr>&nbsp;Name:"), QStringLiteral("  Name:"), 3);
    searchField(search, list, QStringLiteral("<nobr>&nbsp;&nbsp;Vorname:"), QStringLiteral("  Vorname:"), 4);
    fixedWidthLabel(search, QString(), QString(), 10);
    search->layout()->addWidget(list->setButtonAdjustCols(search));

    PSQLiteDatabase db;
    QList<QStringList> rows;
    if (connectDatabase(&db)) {
        db.exec(AddressLists::birthdayQuery());
        // Read once before the loop, so that each row is computed for the same day even if
        // midnight passes meanwhile.
        const QDate today = QDate::currentDate();
        for (const QStringList &stored : db.rows())
            rows << AddressLists::birthdayRow(stored, today);
        db.close();
    }
    list->dataModel()->appendRows(rows);
    // The controller is the context here, so the connection ends with it. Its own export menu is
    // shown directly, without the referrer action of popupMenu().
    connect(list, &PDataList::contextMenuRequested, m_patients.data(),
            [this, list](int row, int col, const QPoint &pos) {
                if (m_patients)
                    m_patients->exportPopup(list, row, col, pos);
            });

    QWidget *buttons = box(window, true, 5, 4);
    window->boxLayout()->addWidget(buttons);
    auto *pdf = new PButton(QStringLiteral("--> PDF"), buttons);
    connect(pdf, &QAbstractButton::clicked, list, &PDataList::generatePDF);
    buttons->layout()->addWidget(pdf);
    auto *word = new PButton(QStringLiteral("--> Word"), buttons);
    buttons->layout()->addWidget(word);
    auto *excel = new PButton(QStringLiteral("--> Excel"), buttons);
    buttons->layout()->addWidget(excel);
    auto *print = new PButton(QString(), buttons);
    print->setIcon(QIcon(PIconFactory(QStringLiteral("printAll"))));
    print->setFixedWidth(32);
    // The PDF button is connected to the list above; the other three are left to the controller,
    // which has the exports.
    m_patients->connectExportButtons(list, nullptr, word, excel, print);
    buttons->layout()->addWidget(print);
    buttons->layout()->addWidget(list->setScrollBarLetters(buttons, 3));

    place(window, list, pdf->sizeHint().height(), maximized);
    list->sortColumn(0 + 2, true, true);
    QApplication::restoreOverrideCursor();
    return window;
}

// ---- vCards and web searches --------------------------------------------------------------------

QStringList AddressWindows::rowCells(int row) const
{
    QStringList cells;
    PDataList *list = target();
    // Without a list the loop does not run and the result is empty. The row is not checked here:
    // the callers pass one between 0 and numRows() - 1.
    for (int dc = 0; list && dc < list->numDataCols(); ++dc)
        cells << list->cellValue(row, dc).trimmed();
    return cells;
}

// An empty result means cancelled, from the hook as from the dialog, and the callers stop on it.
QString AddressWindows::askFolder() const
{
    const QString start = Platform::desktopStartFolder();
    if (folderAsker())
        return folderAsker()(start);
    return QFileDialog::getExistingDirectory(m_main, QStringLiteral("Ordner für Kontakte auswählen"), start,
                                             QFileDialog::ShowDirsOnly);
}

// Asks for a folder, prepares the subfolder and writes row after row. A row that fails does not
// stop the others; failures are collected and shown in one message at the end.
int AddressWindows::listToVCards()
{
    PDataList *list = target();
    if (!list || list->numRows() == 0)
        return 0;
    const QString chosen = askFolder();
    if (chosen.isEmpty())
        return 0;
    const QString folder = chosen + QStringLiteral("/VESK_vCards");
    // Tested once before the loop, so an unusable folder gives one message and not one for each
    // row.
    if (!Platform::makeOwnerOnlyPath(folder) || !QFileInfo(folder).isWritable()) {
        MessageWindow::notice(QStringLiteral(" Die vCards konnten nicht geschrieben werden: \n Der Ordner ")
                                  + QDir::toNativeSeparators(folder)
                                  + QStringLiteral(" kann nicht angelegt oder beschrieben werden. "),
                              8000, QStringLiteral("Fehler"));
        return 0;
    }
    int written = 0;
    QStringList refused;
    // Shared by the rows of this call and empty at its start, so it keeps namesakes of one export
    // apart but knows nothing of files from an earlier export.
    QSet<QString> taken;
    for (int row = 0; row < list->numRows(); ++row) {
        const VCard::Person person = VCard::personOfRow(rowCells(row), true);
        QString error;
        // A row without a name never reaches write() and leaves error empty, so it is neither
        // counted nor reported. Of 10 rows with one nameless and one failing, 8 are written and
        // the message says "8 ... 1 nicht".
        if (!person.name.isEmpty() && VCard::write(folder + QLatin1Char('/'), person, &error, &taken))
            ++written;
        else if (!error.isEmpty())
            refused << error;
    }
    if (!refused.isEmpty())
        MessageWindow::notice(QLatin1Char(' ') + QString::number(written)
                                  + QStringLiteral(" vCards geschrieben, ")
                                  + QString::number(refused.size()) + QStringLiteral(" nicht: \n")
                                  + refused.join(QLatin1Char('\n')),
                              8000, QStringLiteral("Fehler"));
    return written;
}

// The row is checked before the folder is asked for, so no dialog appears without a usable row. A
// person without a name gives false and no message.
bool AddressWindows::rowToVCard()
{
    PDataList *list = target();
    if (!list)
        return false;
    const int row = list->currentRow();
    if (row < 0 || row >= list->numRows())
        return false;
    const QString chosen = askFolder();
    if (chosen.isEmpty())
        return false;
    const VCard::Person person = VCard::personOfRow(rowCells(row), false);
    QString error;
    const bool written
        = !person.name.isEmpty() && VCard::write(chosen + QLatin1Char('/'), person, &error);
    if (!error.isEmpty())
        MessageWindow::notice(error, 8000, QStringLiteral("Fehler"));
    return written;
}

// Works on the current row, not on that of the last context menu. The row's cells become a person,
// whose name and place fill the search address that the desktop opens.
void AddressWindows::openDirectory(bool first)
{
    PDataList *list = target();
    if (!list)
        return;
    const int row = list->currentRow();
    if (row < 0 || row >= list->numRows())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const VCard::Person p = VCard::personOfRow(rowCells(row), false);
    Platform::Desktop::instance().openUrl(
        WebDirectories::personSearch(first ? WebDirectories::Directory::First : WebDirectories::Directory::Second,
                                     p.firstName, p.name, p.postalCode, p.place));
    QApplication::restoreOverrideCursor();
}

void AddressWindows::rowToFirstDirectory()
{
    openDirectory(true);
}

void AddressWindows::rowToSecondDirectory()
{
    openDirectory(false);
}

#include "moc_addresswindows.cpp"
