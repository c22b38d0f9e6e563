// mainWindow: the list of the own tariffs ("Tarifliste"), their entry windows, and a new
// metatariff in the catalogue browser.
#include "mainwindow.h"

#include "listfont.h"
#include "metawindow.h"
#include "pbutton.h"
#include "pbuttonsunken.h"
#include "pdatalist.h"
#include "practicedatabase.h"
#include "practiceschema.h"
#include "psqlitedatabase.h"
#include "pworkbox.h"
#include "pworkspace.h"
#include "tarifedatwindow.h"
#include "windowgrey.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QScrollBar>

namespace {

// Finds a window by its exact caption and returns the first match, hidden ones included. The title
// of the inner widget decides; the frame's own title is used only when the frame holds no widget.
// The list and the entry windows below are recognised as already open in this way, so their
// captions act as keys: changing one in a single place would lead to duplicate windows.
QMdiSubWindow *subWindowTitled(PWorkspace *workspace, const QString &caption)
{
    for (QMdiSubWindow *sub : workspace->subWindowList()) {
        const QString title = sub->widget() ? sub->widget()->windowTitle() : sub->windowTitle();
        if (title == caption)
            return sub;
    }
    return nullptr;
}

// Opens a connection only to learn whether one can be had and drops it on return, so that callers
// can stop before they build a window.
bool databaseReachable()
{
    PSQLiteDatabase db;
    return connectDatabase(&db);
}

} // namespace

void mainWindow::metatarifNew()
{
    // The call returns nothing, and it may have kept a browser that refused to close instead of
    // opening a new one. The browser is therefore looked up afterwards by its object name.
    metatarifeList();
    if (!m_workspace)
        return;
    for (QMdiSubWindow *sub : m_workspace->subWindowList()) {
        if (auto *window = qobject_cast<METAwindow *>(sub->widget())) {
            if (window->objectName() == QLatin1String("childMetaWspace")) {
                window->metaTitelNew();
                return;
            }
        }
    }
}

// Builds the list window anew on every call. An open one first gives up its frame, scroll position
// and current row and is closed; the new one is then filled from the database and put in the same
// place. This is also how the list shows changed tariffs after an import.
void mainWindow::tarifeListShow()
{
    if (!m_workspace || !databaseReachable())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool found = false, maximized = false, remembered = false;
    QRect frame(5, 5, 400, 400);
    int scroll = 0, currentRow = -1;
    QMdiSubWindow *old = subWindowTitled(m_workspace, QStringLiteral("Tarifliste"));
    if (old && (old->isVisible() || old->isMinimized())) {
        found = true;
        maximized = old->isMaximized();
        // These values have to be read before the loop below closes the window, because the list
        // goes with it.
        if (auto *list = qobject_cast<PDataList *>(m_tarifeList.data())) {
            scroll = list->verticalScrollBar()->value();
            currentRow = list->currentRow();
            remembered = true;
        }
        for (QMdiSubWindow *sub : m_workspace->subWindowList()) {
            if (sub->widget() && sub->widget()->objectName() == QLatin1String("childPosWspace")) {
                frame = sub->geometry();
                sub->close();
            }
        }
    }

    auto *box = new PWorkBox(m_workspace, "childPosWspace");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setFrameStyle(33);
    box->setMargin(0);
    box->setBackgroundColor(WindowGrey::kColour);
    box->setCaption(QStringLiteral("Tarifliste"));

    auto *searchRow = new QWidget(box);
    auto *search = new QHBoxLayout(searchRow);
    search->setSpacing(4);
    search->setContentsMargins(4, 4, 4, 4);
    auto *title = new QLabel(QStringLiteral("<nobr><b><font color=#500000>Suche nach&nbsp;</font></b>"), searchRow);
    title->setFixedWidth(title->fontMetrics().horizontalAdvance(QStringLiteral("Suche nach")) + 10);
    search->addWidget(title);
    auto *numberLabel = new QLabel(QStringLiteral("<nobr>&nbsp;Nummer:"), searchRow);
    numberLabel->setFixedWidth(numberLabel->fontMetrics().horizontalAdvance(QStringLiteral("  Nummer:")));
    search->addWidget(numberLabel);

    auto *list = new PDataList(box, true, "tariffList");
    list->setFont(listFont());
    list->setCaption(QStringLiteral("Tarifliste (Eigene)"));
    list->setColumnTitles({QStringLiteral("Pos.-Nr"), QStringLiteral("Text  "), QStringLiteral("TP   "),
                           QStringLiteral("Preis ")});
    // The list supplies its own search field, the two buttons and the letter bar, though they sit
    // in rows outside it. It must therefore exist before these rows are filled.
    search->addWidget(list->setSearchEd(searchRow, 0, false, true));
    auto *gap = new QLabel(searchRow);
    gap->setFixedWidth(10);
    search->addWidget(gap);
    for (QWidget *b : {static_cast<QWidget *>(list->setButtonBreakText(searchRow, {1})),
                       static_cast<QWidget *>(list->setButtonAdjustCols(searchRow))}) {
        b->setFixedHeight(b->sizeHint().height() - 4);
        search->addWidget(b);
    }
    list->setColSortNumber(0);
    list->setColAlignment(2, 1, 2);
    list->setColAlignment(3, 1, 2);
    list->setLetterCol(1);
    list->setSignalReturn(true);
    // tarifOpen has two overloads, told apart here by the written signatures: the double click
    // takes the one that also checks the position, while the space bar and the return key pass
    // just the row.
    connect(list, SIGNAL(doubleClicked(int, int, int, const QPoint &)), this,
            SLOT(tarifOpen(int, int, int, const QPoint &)));
    // The slot is looked up by name at run time; if it were absent, the list would merely have no
    // context menu.
    if (metaObject()->indexOfSlot("tarifPopup(int,int,QPoint)") >= 0)
        connect(list, SIGNAL(contextMenuRequested(int, int, const QPoint &)), this,
                SLOT(tarifPopup(int, int, const QPoint &)));
    connect(list, SIGNAL(pressedSpaceBar(int)), this, SLOT(tarifOpen(int)));
    connect(list, SIGNAL(signalReturn(int)), this, SLOT(tarifOpen(int)));
    // From here on opening, popup and deletion work on the new list, as they all reach it through
    // this member.
    m_tarifeList = list;

    auto *buttonRow = new QWidget(box);
    auto *buttons = new QHBoxLayout(buttonRow);
    buttons->setSpacing(5);
    buttons->setContentsMargins(4, 4, 4, 4);
    auto *pdf = new PButton(QStringLiteral("--> PDF"), buttonRow);
    connect(pdf, &QPushButton::clicked, list, &PDataList::generatePDF);
    auto *word = new PButton(QStringLiteral("--> Word"), buttonRow);
    connect(word, &QPushButton::clicked, this, &mainWindow::exportListToHtml);
    auto *excel = new PButton(QStringLiteral("--> Excel"), buttonRow);
    connect(excel, &QPushButton::clicked, this, &mainWindow::exportListToFile);
    auto *print = new PButton(QIcon::fromTheme(QStringLiteral("document-print")), QString(), buttonRow);
    print->setToolTip(QStringLiteral("Drucken"));
    connect(print, &QPushButton::clicked, this, &mainWindow::exportListPrint);
    for (QWidget *w : {static_cast<QWidget *>(pdf), static_cast<QWidget *>(word), static_cast<QWidget *>(excel),
                       static_cast<QWidget *>(print)})
        buttons->addWidget(w);
    buttons->addWidget(list->setScrollBarLetters(buttonRow, 1), 1);

    {
        // The block ends the connection before the window is shown and events are processed
        // further down.
        PSQLiteDatabase db;
        if (!connectDatabase(&db)) {
            // Takes the half-built window away with all its children, the list included. The wait
            // cursor is already set at this point, so every way out from here on has to restore
            // it.
            delete box;
            QApplication::restoreOverrideCursor();
            return;
        }
        if (db.tableExists(QStringLiteral("tarife_vesk"))) {
            // The cells follow the order of tableColumnList, the same that tarifDelete reads with;
            // its comparison of listed and stored cells depends on this.
            db.exec(QStringLiteral("SELECT ") + tableColumnList(QStringLiteral("tarife_vesk"))
                    + QStringLiteral(" FROM tarife_vesk ORDER BY nr;"));
            for (const QStringList &r : db.rows())
                list->addLine(r);
        }
    }
    QMdiSubWindow *sub = m_workspace->addSubWindow(box);
    sub->setWindowTitle(box->windowTitle());
    box->setInWorkspace();
    // Maximized wins over the noted frame. Otherwise an earlier list gives frame, scroll position
    // and row, and without one the size is worked out from the content.
    if (found && maximized) {
        sub->showMaximized();
    } else if (found && remembered) {
        sub->setGeometry(frame);
        sub->show();
        list->verticalScrollBar()->setValue(scroll);
        // The new list can be shorter: if row 9 of ten was current and nine rows remain, nothing
        // is selected.
        if (currentRow >= 0 && currentRow < list->numRows()) {
            list->selectLine(currentRow);
            list->setCurrentIndex(list->model()->index(currentRow, 2));
            list->scrollTo(list->model()->index(currentRow, 2));
        }
    } else {
        sub->show();
        list->adjustAllColumnWidths();
        int width = 0;
        for (int c = 0; c < list->model()->columnCount(); ++c)
            width += list->columnWidth(c);
        // The window is at least wide enough for four buttons like the PDF one: a button width of
        // 90 gives 400.
        width = qMax(width, pdf->width() * 4 + 40);
        const int rowHeight = list->numRows() > 1 ? list->rowHeight(1) : 0;
        // Twenty rows of 22 give 20 * 22 + 60 = 500. With fewer than two rows the row height
        // counts as 0, and the larger of 60 and the minimum height of the box is taken.
        int height = qMax(rowHeight * list->numRows() + 40 + 20, box->minimumSizeHint().height());
        // A list that does not fit is cut to the workspace height less 35, so 565 of 600, and
        // becomes 30 wider, as it now has to scroll.
        if (height > m_workspace->height() - 35) {
            height = m_workspace->height() - 35;
            width += 30;
        }
        sub->resize(width + 15, height);
    }
    QElapsedTimer timer;
    timer.start();
    // Lets waiting show and layout events run, for at most about 300 ms, so that the widths are
    // fitted to the window at its real size.
    QApplication::processEvents(QEventLoop::AllEvents, 300);
    list->adjustAllColumnWidths();
    QApplication::restoreOverrideCursor();
}

void mainWindow::tarifNew()
{
    if (!m_workspace || !databaseReachable())
        return;
    // There is one entry window for a new tariff at a time; a second call brings the open one
    // forward, with what has been typed into it.
    if (QMdiSubWindow *sub = subWindowTitled(m_workspace, tarifeDatWindow::newCaption())) {
        if (sub->isMinimized())
            sub->showNormal();
        m_workspace->setActiveSubWindow(sub);
        return;
    }
    auto *window = new tarifeDatWindow(m_workspace, true, QString());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setTag(QString());
    connect(window, &tarifeDatWindow::broken, this, &mainWindow::doNotQuit);
    QMdiSubWindow *sub = m_workspace->addSubWindow(window);
    sub->setWindowTitle(window->windowTitle());
    window->setInWorkspace();
    sub->resize(300, 190);
    sub->show();
    listWindowsInMenu();
}

void mainWindow::tarifOpen(int row)
{
    auto *list = qobject_cast<PDataList *>(m_tarifeList.data());
    if (!m_workspace || !list || row < 0 || row >= list->numRows())
        return;
    // The number is part of the caption searched for next, so a tariff has one change window at
    // most, while windows for different numbers can stand side by side.
    const QString number = list->cellText(row, 0).trimmed();
    if (QMdiSubWindow *sub = subWindowTitled(m_workspace, tarifeDatWindow::changeCaption(number))) {
        if (sub->isMinimized())
            sub->showNormal();
        m_workspace->setActiveSubWindow(sub);
        return;
    }
    auto *window = new tarifeDatWindow(m_workspace, false, number);
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(window, &tarifeDatWindow::broken, this, &mainWindow::doNotQuit);
    QMdiSubWindow *sub = m_workspace->addSubWindow(window);
    sub->setWindowTitle(window->windowTitle());
    window->setInWorkspace();
    sub->resize(300, 190);
    sub->show();
    listWindowsInMenu();
}

void mainWindow::tarifOpen(int row, int, int, const QPoint &pos)
{
    auto *list = qobject_cast<PDataList *>(m_tarifeList.data());
    if (!list || list->numRows() == 0)
        return;
    // Opens the tariff only if the click fell on the current row. The position is tried both as a
    // global one, mapped to the viewport, and as one already relative to it, and either match is
    // enough. Below the last row rowAt gives -1, which matches no current row.
    if (list->rowAt(list->viewport()->mapFromGlobal(pos).y()) == list->currentRow()
        || list->rowAt(pos.y()) == list->currentRow())
        tarifOpen(row);
}
