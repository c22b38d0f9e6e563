// mainWindow: opening the service window for a chosen patient case.
#include "mainwindow.h"

#include "casestate.h"
#include "lewindow.h"
#include "pbutton.h"
#include "pdatalist.h"
#include "pdatatree.h"
#include "plistedit.h"
#include "positiondialogs.h"
#include "practicedatabase.h"
#include "psqlitedatabase.h"
#include "pworkspace.h"
#include "servicewindows.h"

#include <QApplication>
#include <QMdiSubWindow>

namespace {

// Opens the service window for a patient case in place of the one already open. LEnew lets the
// user choose a case and stores it in currentPatientNr and currentCaseNr, from which LElist reads
// it. LElist tests the database, closes the old window, builds the new one and, in change mode,
// hands it the invoice number last. Between the layout steps letEventsRun processes pending
// events, for at most the given milliseconds, so that sizes can settle before they are used.
void letEventsRun(int ms)
{
    QApplication::processEvents(QEventLoop::AllEvents, ms);
}

} // namespace

void mainWindow::LEnew()
{
    LEnew(false);
}

void mainWindow::LEnew(bool changeMode)
{
    QString patient;
    QString caseNr;
    // The choice goes into local variables first, so a cancelled dialog leaves the current patient
    // and case untouched.
    if (!PositionDialogs::chooseCase(this,
                                     changeMode ? PositionDialogs::CaseChoice::ChangeInvoice
                                                : PositionDialogs::CaseChoice::NewServices,
                                     currentPatientNr, currentCaseNr, &patient, &caseNr))
        return;
    currentPatientNr = patient;
    currentCaseNr = caseNr;
    if (!changeMode) {
        LElist(false, QString());
        return;
    }

    // Change mode: one of the case's open invoices.
    const QString invoiceNr
        = PositionDialogs::chooseInvoiceToChange(this, currentPatientNr, currentCaseNr);
    // Without a chosen invoice no window opens, but the case chosen above stays the current one.
    if (!invoiceNr.isEmpty())
        LElist(true, invoiceNr);
}

void mainWindow::LElist()
{
    LElist(false, QString());
}

void mainWindow::LElist(bool changeMode)
{
    LElist(changeMode, QString());
}

void mainWindow::LElist(bool changeMode, QString invoiceNr)
{
    if (!m_workspace)
        return;
    {
        // This connection is only a trial. It comes before the open service window is closed, so a
        // failed connection does not cost the user that window.
        PSQLiteDatabase test;
        if (!connectDatabase(&test))
            return;
        test.close();
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    letEventsRun(150);
    // One service window at a time: the new one takes the place and size of the open one, once
    // that one has closed.
    ClosedServiceWindow old;
    // Closing can fail, and then the old window stays. The wait cursor has to be taken back on
    // this path too, because Qt keeps override cursors on a stack.
    if (!closeServiceWindows(m_workspace, &old)) {
        QApplication::restoreOverrideCursor();
        return;
    }
    const bool closedOne = old.found;
    const bool maximized = old.maximized;
    const QRect geometry = old.geometry;
    auto *window = new LEwindow(m_workspace, currentPatientNr, currentCaseNr, "childLEWspace");
    window->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *sub = m_workspace->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(window->windowTitle());
    connect(window, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
    if (!closedOne || maximized) {
        sub->showMaximized();
        letEventsRun(300);
    } else {
        sub->setGeometry(geometry);
        sub->show();
        letEventsRun(300);
        // The geometry is set a second time because showing the window and running its events can
        // change the size given before.
        sub->setGeometry(geometry);
    }
    if (window->metaTreeWidget()) {
        letEventsRun(300);
        for (int c = 0; c < window->metaTreeWidget()->columnCount(); ++c)
            window->metaTreeWidget()->resizeColumnToContents(c);
        letEventsRun(300);
    }
    window->LEcolsAdjust();
    listWindowsInMenu();
    QApplication::restoreOverrideCursor();
    // The slot is looked up by its exact signature and called by name. This comes last, when the
    // window is laid out and the normal cursor is back.
    if (changeMode && window->metaObject()->indexOfSlot("billDefChange(QString)") >= 0)
        QMetaObject::invokeMethod(window, "billDefChange", Q_ARG(QString, invoiceNr));
}
