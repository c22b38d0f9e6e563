// mainWindow: opening the service window for a chosen patient case.
#include "mainwindow.h"

#include "casechooser.h"
#include "casestate.h"
#include "dialoglist.h"
#include "lewindow.h"
#include "listfont.h"
#include "messagesink.h"
#include "pbutton.h"
#include "pdatalist.h"
#include "pdatatree.h"
#include "plistedit.h"
#include "practicedatabase.h"
#include "psqlitedatabase.h"
#include "pworkspace.h"

#include <QApplication>
#include <QMdiSubWindow>

namespace {

void centredNotice(const QString &text, int ms)
{
    Messages::Notice notice;
    notice.text = text;
    notice.ms = ms;
    notice.caption = QStringLiteral("Information");
    Messages::show(notice);
}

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
    QApplication::setOverrideCursor(Qt::WaitCursor);
    dialogList dialog(this, "LEnew");
    dialog.setWindowTitle(changeMode ? QStringLiteral("Patient/in auswählen, dessen Rechnung verändert werden soll")
                                     : QStringLiteral("Patient/in für die Leistungserfassung auswählen"));
    dialog.setWindowIcon(windowIcon());
    dialog.list->setFont(listFont());
    dialog.buttonOk->setText(QStringLiteral("Auswählen"));
    dialog.button2->setText(QStringLiteral("Alle Pat."));
    dialog.button3->setText(QStringLiteral("Pat. in Beh."));
    dialog.button4->setText(QStringLiteral("Austritte"));
    for (PButton *b : {dialog.button2, dialog.button3, dialog.button4}) {
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(b->text()));
        b->show();
    }
    dialog.list->setColumnTitles({QStringLiteral("Nr "), QStringLiteral("Fall-Nr"), QStringLiteral("Name      "),
                                  QStringLiteral("Vorname "), QStringLiteral("geb.    "), QStringLiteral("Strasse+Nr"),
                                  QStringLiteral("PLZ "), QStringLiteral("Ort     "), QStringLiteral("Eintritt"),
                                  QStringLiteral("Austritt")});
    for (int dc : {0, 1, 6}) {
        dialog.list->setColSortNumber(dc);
        dialog.list->setColAlignment(dc, 4, 4);
    }
    for (int dc : {4, 8, 9}) {
        dialog.list->setColSortDate(dc);
        dialog.list->setColAlignment(dc, 4, 4);
    }
    dialog.list->setLetterCol(2);
    dialog.list->setSignalReturn(true);
    connect(dialog.list, SIGNAL(doubleClicked(int, int, int, const QPoint &)), &dialog, SLOT(accept()));
    connect(dialog.list, SIGNAL(signalReturn(int)), &dialog, SLOT(accept()));
    connect(dialog.list, SIGNAL(pressedSpaceBar(int)), &dialog, SLOT(accept()));

    CaseFilter filter = CaseFilter::InTreatment;
    for (;;) {
        dialog.list->removeAllLines();
        PSQLiteDatabase db;
        if (!connectDatabase(&db)) {
            QApplication::restoreOverrideCursor();
            return;
        }
        const QList<QStringList> lines = chooserLines(db, filter);
        db.close();
        if (lines.isEmpty()) {
            centredNotice(QStringLiteral("Keine Patienten zum Abrechnen vorhanden!"), 5000);
            QApplication::restoreOverrideCursor();
            return;
        }
        for (const QStringList &line : lines)
            dialog.list->addLine(line);
        dialog.list->sortColumn(2 + 2);
        dialog.hideAllEmptyCols();
        dialog.adjustToList();
        dialog.list->setCurrentLine(0);
        dialog.list->selectLine(0);
        QApplication::restoreOverrideCursor();
        const int result = dialog.exec();
        if (result == 1 && dialog.list->currentRow() >= 0) {
            currentPatientNr = dialog.list->cellText(dialog.list->currentRow(), 0);
            currentCaseNr = dialog.list->cellText(dialog.list->currentRow(), 1);
            break;
        }
        if (result == 2)
            filter = CaseFilter::All;
        else if (result == 3)
            filter = CaseFilter::InTreatment;
        else if (result == 4)
            filter = CaseFilter::Discharged;
        else
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    if (!changeMode) {
        LElist(false, QString());
        return;
    }

    // Change mode: one of the case's open invoices.
    dialogList invoices(this, "LEnewInvoice");
    invoices.setWindowTitle(QStringLiteral("Rechnung auswählen zum Ändern"));
    invoices.setWindowIcon(windowIcon());
    invoices.list->setFont(listFont());
    invoices.buttonOk->setText(QStringLiteral("Auswählen"));
    invoices.list->setColumnTitles({QStringLiteral("Nr "), QStringLiteral("Datum"), QStringLiteral("Betrag")});
    invoices.list->setColSortNumber(0);
    invoices.list->setColSortDate(1);
    invoices.list->setColSortNumber(2);
    for (int dc = 0; dc < 3; ++dc)
        invoices.list->setColAlignment(dc, 2, 2);
    invoices.list->setLetterCol(0);
    invoices.list->setSignalReturn(true);
    connect(invoices.list, SIGNAL(doubleClicked(int, int, int, const QPoint &)), &invoices, SLOT(accept()));
    connect(invoices.list, SIGNAL(signalReturn(int)), &invoices, SLOT(accept()));
    connect(invoices.list, SIGNAL(pressedSpaceBar(int)), &invoices, SLOT(accept()));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PSQLiteDatabase db;
    if (connectDatabase(&db)) {
        db.exec(QStringLiteral("SELECT storno,bezahlt_ok,bezahlt_betrag,nr,datum_uhr,gesamt_betrag,esr FROM r_vesk "
                               "WHERE pat_nr = ? AND pat_fallnr = ? ORDER BY nr;"),
                {currentPatientNr, currentCaseNr});
        for (const QStringList &r : db.rows()) {
            if (invoiceOpenForChange(r.value(0), r.value(1), r.value(2)))
                invoices.list->addLine({r.value(3), r.value(4).left(10), esrCodingLineAmount(r.value(6))});
        }
        db.close();
    }
    QApplication::restoreOverrideCursor();
    if (invoices.list->numRows() == 0) {
        centredNotice(QStringLiteral(" Keine alte Rechnung zum Verändern bei diesem Patienten vorhanden! "), 3000);
        return;
    }
    invoices.adjustToList();
    invoices.resize(invoices.width() + 41, invoices.height());
    if (invoices.exec() == 1 && invoices.list->currentRow() >= 0)
        LElist(true, invoices.list->cellText(invoices.list->currentRow(), 0));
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
        PSQLiteDatabase test;
        if (!connectDatabase(&test))
            return;
        test.close();
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    letEventsRun(150);
    // One service window at a time: the new one takes the place and size of the open one.
    bool closedOne = false;
    bool maximized = false;
    QRect geometry;
    for (QMdiSubWindow *sub : m_workspace->subWindowList()) {
        QWidget *w = sub->widget();
        if (!w || !sub->windowTitle().contains(QLatin1String("Leistungserfassung")))
            continue;
        if (!(sub->isVisible() || sub->isMinimized()))
            continue;
        if (w->objectName() == QLatin1String("childLEWspace")) {
            geometry = sub->geometry();
            maximized = sub->isMaximized();
            closedOne = true;
            sub->close();
        }
    }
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
    if (changeMode && window->metaObject()->indexOfSlot("billDefChange(QString)") >= 0)
        QMetaObject::invokeMethod(window, "billDefChange", Q_ARG(QString, invoiceNr));
}
