// Main window: the invoice generator of the billing menu.
#include "mainwindow.h"

#include "listfont.h"
#include "mainsettings.h"
#include "messagesink.h"
#include "opencases.h"
#include "pbillgenerator.h"
#include "plistedit.h"
#include "practicedatabase.h"
#include "psqlitedatabase.h"
#include "pworkspace.h"
#include "servicewindows.h"

#include <QApplication>
#include <QMdiSubWindow>

void mainWindow::generateBills()
{
    PSQLiteDatabase db{QString()};
    if (!connectDatabase(&db)) {
        Messages::show(QStringLiteral(" Datenbankverbindung nicht hergestellt! "), 5000);
        return;
    }
    const bool any = OpenCases::hasOpenServices(&db);
    db.close();
    if (!any) {
        Messages::show(QStringLiteral(" Es sind keine Leistungen zum Abrechnen vorhanden! "), 5000);
        return;
    }
    // The open service window is closed first: its services are about to be invoiced. Kept open
    // ("Abbrechen"), it keeps its edits and the generator does not open.
    if (!closeServiceWindows(m_workspace))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto *window = new PBillGenerator(m_workspace, "childPBillGenerator");
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setInWorkspace();
    window->setCaption(QStringLiteral("Noch nicht verrechnete Leistungen"));
    window->setWindowIcon(windowIcon());
    window->list()->setFont(listFont());
    QMdiSubWindow *sub = m_workspace->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(window->windowTitle());
    sub->showMaximized();
    window->list()->adjustAllColumnWidths();
    QApplication::restoreOverrideCursor();
}
