// mainWindow: window management of the workspace, list zoom, start-screen buttons, the chart of
// accounts, and the main window's mouse, close and resize handling.
#include "mainwindow.h"

#include "mainsettings.h"
#include "menubuilder.h"
#include "messagewindow.h"
#include "pdatatree.h"
#include "programfolder.h"
#include "pworkspace.h"
#include "workspacemanager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QResizeEvent>

// Arranges the child windows, zooms the lists, refreshes open lists, runs the start-screen
// buttons, opens the chart of accounts and handles mouse, close and resize events. The window
// commands go through one WorkspaceManager, made on first use. Two flags pass information between
// calls: m_quitVeto lets doNotQuit() stop a running childsClose(), and m_windowListMark tells the
// next childExtendInPlace() that listWindowsInMenu() ran before it. Lists and button actions are
// reached through slot names looked up at run time, so a missing slot is noticed instead of
// failing.
WorkspaceManager *mainWindow::workspaceManager()
{
    // Without a workspace there is nothing to manage and the result stays null, so callers test it
    // before use. The next call tries again.
    if (!m_workspaceManager && m_workspace)
        m_workspaceManager = new WorkspaceManager(m_workspace, this);
    return m_workspaceManager;
}

void mainWindow::childsCascade()
{
    if (WorkspaceManager *m = workspaceManager())
        m->cascade();
}

void mainWindow::childsTile()
{
    if (WorkspaceManager *m = workspaceManager())
        m->tile();
}

void mainWindow::childsMinimize()
{
    if (WorkspaceManager *m = workspaceManager())
        m->minimizeAll();
}

void mainWindow::childsSetV()
{
    if (WorkspaceManager *m = workspaceManager())
        m->arrangeAll(false);
}

void mainWindow::childsSetH()
{
    if (WorkspaceManager *m = workspaceManager())
        m->arrangeAll(true);
}

void mainWindow::childsActiveSetV()
{
    if (WorkspaceManager *m = workspaceManager())
        m->arrangeVisible(false);
}

void mainWindow::childsActiveSetH()
{
    if (WorkspaceManager *m = workspaceManager())
        m->arrangeVisible(true);
}

void mainWindow::childCenter()
{
    if (WorkspaceManager *m = workspaceManager())
        m->centerCurrent();
}

void mainWindow::childExtendInV()
{
    if (WorkspaceManager *m = workspaceManager())
        m->extendCurrentVertically();
}

void mainWindow::childExtendInPlace()
{
    if (WorkspaceManager *m = workspaceManager())
        m->extendCurrentInPlace(m_windowListMark);
    // Cleared after use, and also when there is no manager, so that the mark holds for one call
    // only.
    m_windowListMark = false;
}

void mainWindow::childsClose()
{
    // Reset first, or a veto from an earlier run would stop this one at once. The lambda reads the
    // member each time it is asked, so a doNotQuit() called while closeAll() is running takes
    // effect.
    m_quitVeto = false;
    if (WorkspaceManager *m = workspaceManager())
        m->closeAll([this] { return m_quitVeto; });
}

void mainWindow::doNotQuit()
{
    m_quitVeto = true;
}

void mainWindow::listWindowsInMenu()
{
    m_windowListMark = true;
    emit mouseClick();
}

namespace {

// Zooms every visible list of the window and stores the new size in "font".
void zoomLists(QWidget *window, int step)
{
    const int size = WorkspaceManager::zoomLists(window, step);
    // Without a positive size neither the font nor its file is touched.
    if (size <= 0)
        return;
    // The font in memory is changed before the file is written. If writing fails, the new size
    // still holds for this run, as the notice says.
    listFont().setPointSize(size);
    QString error;
    if (!writeListFontFile(listFont(), programFolder() + QStringLiteral("font"), &error))
        MessageWindow::notice(QStringLiteral(" Die Schriftgrösse gilt nur bis zum Ende des Programms. ") + error
                                  + QLatin1Char(' '),
                              8000, QStringLiteral("Fehler"));
}

} // namespace

void mainWindow::zoomIn()
{
    zoomLists(this, 1);
}

void mainWindow::zoomOut()
{
    zoomLists(this, -1);
}

namespace {

// Shows the list again when its window is open (visible or minimised); the focus stays where
// it was.
void refreshList(mainWindow *window, const QString &caption, const char *showSlot)
{
    // Nothing happens without a workspace manager or when no window has this caption; the caption
    // texts in the callers are therefore search keys and must match those of the list windows.
    WorkspaceManager *m = window->workspaceManager();
    QWidget *list = m ? m->findWindow(caption) : nullptr;
    if (!list)
        return;
    auto *frame = qobject_cast<QMdiSubWindow *>(list->parentWidget());
    // The list sits inside an MDI frame, its parent widget. A minimised frame counts as open even
    // if the list itself is not visible.
    const bool open = list->isVisible() || (frame && frame->isMinimized());
    // Showing the list may delete the widget that has the focus. The QPointer then turns null and
    // the focus is left alone below.
    QPointer<QWidget> focus = QApplication::focusWidget();
    if (open && window->metaObject()->indexOfSlot(QMetaObject::normalizedSignature(showSlot).constData()) >= 0) {
        // The slot lookup needs the full signature, invokeMethod() the bare name:
        // "tarifeListShow()" is cut at the bracket to "tarifeListShow".
        const QByteArray name = QByteArray(showSlot).left(QByteArray(showSlot).indexOf('('));
        QMetaObject::invokeMethod(window, name.constData());
    }
    if (focus)
        focus->setFocus();
}

} // namespace

void mainWindow::updateGarantList()
{
    refreshList(this, QStringLiteral("Liste der Kostenträger"), "garantListShow()");
}

void mainWindow::updateTherapeutList()
{
    refreshList(this, QStringLiteral("Liste der Therapeuten"), "therapeutListShow()");
}

void mainWindow::updateTarifeList()
{
    refreshList(this, QStringLiteral("Tarifliste"), "tarifeListShow()");
}

void mainWindow::startFuncWorkspaceButtons(int button)
{
    const QString dayClinic = QStringLiteral("TAGESKLINIK");
    const WorkspaceManager::StartAction action =
        WorkspaceManager::startButtonAction(button, getVESK_Type(dayClinic) == dayClinic);
    // An empty slot name means that the button has no action here; it ends without a notice.
    if (action.slot.isEmpty())
        return;
    const QByteArray name = action.slot.toLatin1();
    // The lookup has to name the exact parameter list: a slot x is sought as "x(bool)" when the
    // action carries the value false, and as "x()" otherwise. A slot that exists only in the other
    // form is not found and leads to the notice.
    const QByteArray signature = name + (action.withFalse ? "(bool)" : "()");
    if (metaObject()->indexOfSlot(signature.constData()) >= 0) {
        if (action.withFalse)
            QMetaObject::invokeMethod(this, name.constData(), Q_ARG(bool, false));
        else
            QMetaObject::invokeMethod(this, name.constData());
        return;
    }
    const QStringList text = PWorkspace::startButtonText(button);
    auto *notice = new MessageWindow(QStringLiteral(" \"") + text.join(QLatin1Char(' '))
                                     + QStringLiteral("\" ist noch nicht verfügbar. "));
    notice->setCaption(QStringLiteral("Information"));
    notice->showCentered(3000);
}

void mainWindow::financePlanImport()
{
    const QString finance = QStringLiteral("VESK_FINANCE");
    // A program type is on when getVESK_Type() gives back the very name it was asked for.
    if (getVESK_Type(finance) != finance || !m_workspace)
        return;
    const QString file = programFolder() + QStringLiteral("finance/kontoplan002.txt");
    qDebug() << (QFileInfo::exists(file) ? "Kontoplan gefunden" : "Keinen Kontoplan gefunden");

    auto *tree = new PDataTree(nullptr, "childKontoplan");
    tree->setAttribute(Qt::WA_DeleteOnClose);
    tree->setColumnTitles({QStringLiteral("Nr"), QStringLiteral("Titel"), QStringLiteral("Typ")});
    // 1: left-aligned, the Qt 3 number of AlignLeft.
    tree->setColumnAlignments({1, 1, 1});
    tree->loadData(file, 1, -1, -1, true, -1);
    // Runs after loadData(), because the iterator reaches only items that already exist; made
    // earlier, it would leave the loaded accounts read-only.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        (*it)->setFlags((*it)->flags() | Qt::ItemIsEditable);
    tree->resizeColumnToContents(0);
    QMdiSubWindow *sub = m_workspace->addSubWindow(tree);
    sub->resize(400, 400);
    tree->show();
}

void mainWindow::mousePressEvent(QMouseEvent *event)
{
    emit mouseClick();
    QMainWindow::mousePressEvent(event);
}

void mainWindow::closeEvent(QCloseEvent *event)
{
    // Only quitMain() ends the program, after its question.
    emit mouseClick();
    // Qt closes the window after an accepted event. Ignoring it keeps the window open while
    // quitMain() asks.
    event->ignore();
    quitMain();
}

void mainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget *box = m_menus ? m_menus->statusMenuBox() : nullptr;
    if (box) {
        const int width = event->size().width();
        // Qt reports no old width for the resize that comes with the first show.
        const int oldWidth = event->oldSize().width() > 0 ? event->oldSize().width()
                                                          : box->property("windowWidth").toInt();
        box->setVisible(WorkspaceManager::statusBoxVisible(width, box->width()));
        // The move needs both the old and the new width, so the stored width has to be read above
        // before it is overwritten below.
        box->move(WorkspaceManager::statusBoxX(width, oldWidth, box->x()), 0);
        // Kept for a later resize event that brings no old width.
        box->setProperty("windowWidth", width);
    }
    QMainWindow::resizeEvent(event);
}
