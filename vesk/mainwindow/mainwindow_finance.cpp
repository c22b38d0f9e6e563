// The bookkeeping entries of the main window: each runs only when VESK_FINANCE is on.
#include "mainwindow.h"

#include "financeviewers.h"
#include "plistedit.h"
#include "programfolder.h"
#include "ptt_window.h"
#include "pworkspace.h"
#include "receiptrenamer.h"

#include <QMdiSubWindow>

namespace {

// Gate for the bookkeeping entries below: each of them asks it first and returns without a message
// when the answer is false. The type is looked up anew on every call, as nothing is cached here.
// The switch counts as on only when getVESK_Type hands back the very name it was asked for, so an
// empty or different answer means off.
bool financeSwitchOn()
{
    const QString finance = QStringLiteral("VESK_FINANCE");
    return getVESK_Type(finance) == finance;
}

} // namespace

void mainWindow::financePostDataImport()
{
    if (!financeSwitchOn() || !m_workspace)
        return;
    // The window and the frame around it both delete themselves on close, so neither pointer may
    // be kept beyond this method.
    auto *window = new PTT_Window(m_workspace, "");
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setInWorkspace();
    connect(window, &PTT_Window::closeRefused, this, &mainWindow::doNotQuit);
    QMdiSubWindow *sub = m_workspace->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    connect(window, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
    sub->showMaximized();
    // The widths are fitted last, once the list has its place in the maximized frame.
    window->list()->adjustAllColumnWidths();
}

void mainWindow::financePostXmlImport()
{
    if (financeSwitchOn())
        postFinanceImportXml();
}

void mainWindow::financePostHtmImport()
{
    if (financeSwitchOn())
        postFinanceImportHtm();
}

void mainWindow::financePostHtmShow()
{
    if (financeSwitchOn())
        postFinanceShow(FinanceView::HtmlStatement);
}

void mainWindow::financePostShowKonaus()
{
    if (financeSwitchOn())
        postFinanceShow(FinanceView::XmlStatement);
}

void mainWindow::financePostShowAvis()
{
    if (financeSwitchOn())
        postFinanceShow(FinanceView::XmlAdvice);
}

void mainWindow::financePostShowPdfAvis()
{
    if (financeSwitchOn())
        postFinanceShow(FinanceView::PdfAdvice);
}

void mainWindow::financePostXmlShowTree()
{
    if (financeSwitchOn())
        postFinanceShow(FinanceView::XmlTree);
}

void mainWindow::financePostXmlShowText()
{
    if (financeSwitchOn())
        postFinanceShow(FinanceView::XmlText);
}

void mainWindow::financeFilesRename()
{
    if (financeSwitchOn())
        postFinanceRenameFiles();
}
