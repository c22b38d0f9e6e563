// mainWindow: the catalogue browser in the workspace.
#include "mainwindow.h"

#include "metawindow.h"
#include "pdatalist.h"
#include "pworkspace.h"

#include <QMdiSubWindow>
#include <QStatusBar>

void mainWindow::metatarifeList()
{
    if (!m_workspace)
        return;
    METAwindow::setBusyHooks(
        [](const QString &text, bool animate) {
            if (mainWindowInstance)
                mainWindowInstance->showBusyMessage(text, animate);
        },
        [](const QString &text) {
            if (mainWindowInstance)
                mainWindowInstance->statusBar()->showMessage(text);
        });
    // One browser at a time: a new one takes the place and size of the open one. An open one
    // that keeps positions not stored ("Abbrechen", or a save refused again) stays and is shown.
    QRect geometry;
    bool maximized = true;
    for (QMdiSubWindow *sub : m_workspace->subWindowList()) {
        if (sub->widget() && sub->widget()->objectName() == QLatin1String("childMetaWspace")) {
            geometry = sub->geometry();
            maximized = sub->isMaximized();
            if (!sub->close()) {
                m_workspace->setActiveSubWindow(sub);
                return;
            }
        }
    }
    auto *window = new METAwindow(m_workspace, QString(), "childMetaWspace");
    window->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *sub = m_workspace->addSubWindow(window);
    sub->setWindowTitle(window->windowTitle());
    if (maximized || !geometry.isValid()) {
        sub->showMaximized();
    } else {
        sub->setGeometry(geometry);
        sub->show();
    }
    if (window->metaTitelListWidget() && window->metaTitelListWidget()->numRows() > 0) {
        window->metaTitelListWidget()->selectLine(0);
        // The positions of a metatariff are shown by the metatariff editor, when present.
        if (window->metaObject()->indexOfSlot("metaTitelshowItems(int,int)") >= 0)
            QMetaObject::invokeMethod(window, "metaTitelshowItems", Q_ARG(int, 0), Q_ARG(int, 0));
    }
    window->calculateTotal();
}
