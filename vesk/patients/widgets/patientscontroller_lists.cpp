// PatientsController: the patient list windows and the phone search.
#include "patientscontroller.h"

#include "colouredbox.h"
#include "dialoginput.h"
#include "windowgrey.h"
#include "listfont.h"
#include "messagewindow.h"
#include "patientcases.h"
#include "patientlistquery.h"
#include "pbutton.h"
#include "pbuttonsunken.h"
#include "pdatalist.h"
#include "pdatalistmodel.h"
#include "piconfactory.h"
#include "pinputlines.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "pworkbox.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

namespace {

// Asks for a phone number and builds the patient list windows inside the MDI workspace.
// askPhoneAndList hands its entry to showList, which closes open fixed lists, builds a window
// without a parent, runs the query and only then adds the window to the workspace. A phone search
// without hits leads back to askPhoneAndList, so the two can go round several times.
// m_lastTelSearch carries the number between the rounds, and m_listedCases keeps the queried cases
// under the list's pointer until that list is destroyed.
const char kListName[] = "childKundenliste";

QWidget *bar(QWidget *parent, int spacing, int margin)
{
    return colouredBox(parent, true, spacing, margin, WindowGrey::kColour);
}

} // namespace

// The field starts with the last number that led to no list, because showList empties
// m_lastTelSearch once a query has returned rows.
void PatientsController::askPhoneAndList()
{
    dialogInput dialog(nullptr, "NoTitle");
    dialog.setWindowTitle(QStringLiteral("Patient nach Telefon suchen"));
    dialog.resize(280, 140);
    dialog.inputLines->addTitle(QStringLiteral("Telefonnummer eingeben"));
    dialog.inputLines->addLine(QStringLiteral("Telefon"), -1, m_lastTelSearch);
    dialog.inputLines->setLineKey(QStringLiteral("tel"));
    dialog.inputLines->setFocusLine(0);
    // Leaving the dialog with any other result keeps m_lastTelSearch as it was.
    if (dialog.exec() != 1)
        return;
    const QString entry = dialog.inputLines->text(QStringLiteral("tel"));
    // Stored before the blank test, so emptying the field also forgets the old number. Trimming
    // serves the test only; the entry goes on as typed.
    m_lastTelSearch = entry;
    if (entry.trimmed().isEmpty())
        return;
    showList(QStringLiteral("tel"), m_lastTelSearch);
}

// Returns the new window, or null when there is no main window or workspace, the database does not
// open, or the query gives no rows. After an empty phone search the result stays null even if the
// repeated search opens a list of its own.
PWorkBox *PatientsController::showList(const QString &modeWord, const QString &phone)
{
    if (!m_main || !m_workspace)
        return nullptr;
    // Override cursors stack in Qt, so each return below this line has to restore this one exactly
    // once.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const PatientList::Mode mode = PatientList::modeFromWord(modeWord);
    const PatientList::Texts texts = PatientList::texts(mode, phone);

    // One list of the fixed modes at a time; the phone-search list shares the object name.
    bool maximized = false;
    bool closeLists = false;
    const QStringList fixed = PatientList::fixedWindowCaptions();
    for (QMdiSubWindow *sub : m_workspace->subWindowList()) {
        QWidget *w = sub->widget();
        const QString caption = w ? w->windowTitle() : sub->windowTitle();
        // Hidden subwindows do not count, minimized ones do. A single maximized list among the
        // matches is enough to open the new one maximized.
        if (fixed.contains(caption) && (sub->isVisible() || sub->isMinimized())) {
            maximized = maximized || sub->isMaximized();
            closeLists = true;
        }
    }
    if (closeLists) {
        // findChildren returns a list of its own, so closing windows does not disturb the loop.
        // The box normally sits in a subwindow, and that frame has to be closed rather than the
        // box alone, or an empty frame would stay.
        for (PWorkBox *box : m_main->findChildren<PWorkBox *>(QLatin1String(kListName))) {
            if (QMdiSubWindow *sub = qobject_cast<QMdiSubWindow *>(box->parentWidget()))
                sub->close();
            else
                box->close();
        }
    }

    // No parent until addSubWindow, so the early returns below must delete the window themselves.
    // That also deletes the list, whose destroyed signal clears its entry in m_listedCases.
    auto *window = new PWorkBox(nullptr, kListName);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setFrameStyle(QFrame::Box | QFrame::Raised);
    window->setSpacing(0);
    window->setMargin(0);
    window->setWindowIcon(QIcon(PIconFactory(QStringLiteral("patList"))));
    window->setBackgroundColor(WindowGrey::kColour);

    QWidget *searchBar = bar(window, 4, 4);
    auto *list = new PDataList(window, true, "patientList");
    list->setFont(listFont());
    // The list's cases go with it.
    connect(list, &QObject::destroyed, this, [this](QObject *gone) { m_listedCases.remove(gone); });
    window->boxLayout()->addWidget(searchBar);
    window->boxLayout()->addWidget(list, 1);
    // For the fixed modes this caption is how a later call finds the open list, so it has to agree
    // with PatientList::fixedWindowCaptions().
    window->setWindowTitle(texts.windowCaption);
    list->setCaption(texts.listCaption);

    // Each signal acts on the list that sent it.
    connect(list, &PDataList::doubleClicked, this,
            [this, list](int row, int, int, const QPoint &pos) { openCaseAt(list, row, pos, true); });
    connect(list, &PDataList::pressedSpaceBar, this, [this, list](int row) { openCase(list, row, true); });
    connect(list, &PDataList::signalReturn, this, [this, list](int row) { openCase(list, row, true); });
    connect(list, &PDataList::contextMenuRequested, this,
            [this, list](int row, int, const QPoint &pos) { casePopup(list, row, pos); });
    list->setSignalReturn(true);

    // The column numbers here and in the search fields follow the order of these titles and of the
    // queried rows. A column moved in PatientList has to be moved in all of these calls too.
    list->setColumnTitles(PatientList::columnTitles());
    for (int c : {0, 1, 6})
        list->setColSortNumber(c);
    for (int c : {4, 8, 9})
        list->setColSortDate(c);
    for (int c : {0, 1, 4, 6, 8, 9})
        list->setColAlignment(c, 1, 68);
    list->setLetterCol(2);

    fixedWidthLabel(searchBar,
                    QStringLiteral("<nobr><b><font color=#500000>Suche nach&nbsp;</font></b>"),
                    QStringLiteral("Suche nach "), 10);
    fixedWidthLabel(searchBar, QStringLiteral("<nobr>&nbsp;Name:"), QStringLiteral("  Name:"));
    searchBar->layout()->addWidget(list->setSearchEd(searchBar, 2, false, true));
    fixedWidthLabel(searchBar, QStringLiteral("<nobr>&nbsp;&nbsp;Vorname:"),
                    QStringLiteral("  Vorname:"));
    searchBar->layout()->addWidget(list->setSearchEd(searchBar, 3, false, true));
    fixedWidthLabel(searchBar, QStringLiteral("<nobr>&nbsp;&nbsp;Ort:"), QStringLiteral("  Ort:"));
    searchBar->layout()->addWidget(list->setSearchEd(searchBar, 7, false, true));
    fixedWidthLabel(searchBar, QString(), QString(), 10);
    searchBar->layout()->addWidget(list->setButtonAdjustCols(searchBar));

    const PatientList::Query query = PatientList::query(mode, phone);
    QList<QStringList> rows;
    bool queried = false;
    if (connectionSettings.driver == QLatin1String("SQLite")) {
        PSQLiteDatabase db(programFolder() + connectionSettings.databaseFile);
        if (!db.open()) {
            auto *message = new MessageWindow(
                connectionSettings.databaseFile.isEmpty()
                    ? QStringLiteral(" Datenbankverbindung nicht hergestellt! ")
                    : QStringLiteral(" Datenbankverbindung zu '") + connectionSettings.databaseFile
                          + QStringLiteral("' nicht hergestellt! \n"));
            message->showCentered(5000);
            QApplication::restoreOverrideCursor();
            delete window;
            return nullptr;
        }
        // The list keeps what it showed of each case: the discharge and the deletion act on that
        // case only.
        PatientCases::Listed listed;
        // A mode without SQL leaves listed empty and so ends in the empty message below.
        if (!query.sql.isEmpty())
            listed = PatientCases::listCases(&db, query.sql, query.params);
        rows = listed.rows;
        // Entered even when there are no rows; deleting the window further down takes the entry
        // out again.
        m_listedCases.insert(list, listed);
        db.close();
        queried = true;
    }
    // Without the SQLite driver nothing was queried, and the window opens with an empty list
    // instead of this message.
    if (queried && rows.isEmpty()) {
        QApplication::restoreOverrideCursor();
        delete window;
        auto *message = new MessageWindow(texts.emptyText);
        if (mode == PatientList::Mode::Tel) {
            message->showCentered(2500, 0, -180);
            // m_lastTelSearch still holds the number that found nothing, so the user can correct
            // it in the new dialog.
            askPhoneAndList();
        } else {
            message->showCentered(4000);
        }
        return nullptr;
    }
    // phone may refer to m_lastTelSearch itself, as in the call from askPhoneAndList, so this must
    // stay behind the last use of phone.
    if (queried)
        m_lastTelSearch.clear();
    list->dataModel()->appendRows(rows);

    QWidget *buttonRow = bar(window, 5, 4);
    window->boxLayout()->addWidget(buttonRow);
    auto *buttonLayout = buttonRow->layout();
    auto *gap = new QLabel(buttonRow);
    gap->setFixedWidth(0);
    buttonLayout->addWidget(gap);
    auto *pdf = new PButton(QStringLiteral("--> PDF"), buttonRow);
    connect(pdf, &QAbstractButton::clicked, list, &PDataList::generatePDF);
    buttonLayout->addWidget(pdf);
    auto *word = new PButton(QStringLiteral("--> Word"), buttonRow);
    buttonLayout->addWidget(word);
    auto *excel = new PButton(QStringLiteral("--> Excel"), buttonRow);
    buttonLayout->addWidget(excel);
    auto *gap2 = new QLabel(buttonRow);
    gap2->setFixedWidth(0);
    buttonLayout->addWidget(gap2);
    auto *print = new PButton(QString(), buttonRow);
    print->setIcon(QIcon(PIconFactory(QStringLiteral("printAll"))));
    print->setFixedWidth(32);
    connectExportButtons(list, nullptr, word, excel, print);
    buttonLayout->addWidget(print);
    QScrollBar *letters = list->setScrollBarLetters(buttonRow, 2);
    buttonLayout->addWidget(letters);

    // From here the subwindow holds the window, and the manual deletes of the early returns no
    // longer apply.
    QMdiSubWindow *sub = m_workspace->addSubWindow(window);
    window->setInWorkspace();
    sub->setWindowTitle(texts.windowCaption);
    if (maximized) {
        sub->showMaximized();
    } else {
        // The columns fit the rows the window shows first; measuring every one of 20,000 rows would
        // take longer than the query.
        list->horizontalHeader()->setResizeContentsPrecision(200);
        // The first and last columns keep their width, those between are fitted, and all of them
        // count towards the window width.
        int width = 15;
        for (int c = 0; c < list->numCols(); ++c) {
            if (c >= 1 && c <= list->numCols() - 2)
                list->adjustColumn(c);
            width += list->columnWidth(c);
        }
        int height = qMax(list->rowHeight(0) * list->numRows() + letters->sizeHint().height() + 80,
                          window->minimumSizeHint().height());
        const int available = m_workspace->viewport()->height() - 34;
        // With a viewport 834 high, available is 800. A list needing 1000 is cut to 800, made 30
        // wider and placed at y = (834 - 800) / 2 = 17; one needing 400 keeps its height and lands
        // at 217.
        if (height > available) {
            height = available;
            width += 30;
        }
        if (width > m_workspace->viewport()->width()) {
            sub->showMaximized();
        } else {
            sub->resize(width, height);
            sub->move((m_workspace->viewport()->width() - width) / 2, qMax(0, (available + 34 - height) / 2));
            sub->show();
            m_workspace->setActiveSubWindow(sub);
            // The slot is looked up by name at run time, so a main window without childCenter() is
            // simply left alone.
            if (m_main->metaObject()->indexOfSlot("childCenter()") >= 0)
                QMetaObject::invokeMethod(m_main, "childCenter");
        }
    }
    list->sortColumn(4, true, true);
    if (list->numRows() > 0)
        list->setCurrentLine(0);
    QApplication::restoreOverrideCursor();
    return window;
}
