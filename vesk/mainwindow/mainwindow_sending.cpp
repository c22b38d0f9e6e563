// mainWindow: sending XML 4.0 invoices through the MediData client, the list of sent invoices, the
// client logs, the start of vesk_transfer and the trust centre through TrustX.
#include "mainwindow.h"

#include "medidatasending.h"
#include "messagewindow.h"
#include "pinifile.h"
#include "pinvoicewindow.h"
#include "programfolder.h"
#include "pworkspace.h"
#include "transferprograms.h"

#include <QMdiSubWindow>

// Gives the main window one shared MediDataSending object, created on first use and kept in
// m_medidataClient. Sending, the sent list, the transfer program, the protocols and the trust
// centre transfer reach it through this accessor, so the fileSent connection is made once however
// often they run. fileSent is passed on as xmlFileSend, and an open trust centre window answers
// that signal with fillData. The trust centre window sends its own requests back to the slots of
// the main window.
MediDataSending *mainWindow::mediDataSending()
{
    if (!m_medidataClient) {
        m_medidataClient = new MediDataSending(this, m_workspace);
        connect(m_medidataClient, &MediDataSending::fileSent, this, &mainWindow::xmlFileSend);
    }
    return m_medidataClient;
}

void mainWindow::transferMediData()
{
    mediDataSending()->sendAll();
}

void mainWindow::transferMediData(QStringList files)
{
    mediDataSending()->send(files, true);
}

void mainWindow::medidataGetInvoiceSentList()
{
    mediDataSending()->requestSentList();
}

void mainWindow::showFilesForTransferMediData440()
{
    showFilesForTransferMediData440(QStringLiteral("SHOW_WINDOW"));
}

void mainWindow::createXMLforTransferMediData440()
{
    showFilesForTransferMediData440(QStringLiteral("SHOW_CREATE_XML"));
}

// The mode word goes to the transfer program start unchanged; the two slots above differ only in
// the word they pass.
void mainWindow::showFilesForTransferMediData440(QString mode)
{
    mediDataSending()->startTransferProgram(mode);
}

void mainWindow::showTransferProtocols(QString path)
{
    mediDataSending()->showProtocol(path);
}

void mainWindow::mediDataInfoLog()
{
    // The relative path is appended without a separator, so programFolder() has to end in a slash:
    // "/opt/vesk/" gives "/opt/vesk/medidata/log/Info.log".
    showTransferProtocols(programFolder() + QStringLiteral("medidata/log/Info.log"));
}

void mainWindow::mediDataWarningLog()
{
    showTransferProtocols(programFolder() + QStringLiteral("medidata/log/Warning.log"));
}

void mainWindow::mediDataErrorLog()
{
    showTransferProtocols(programFolder() + QStringLiteral("medidata/log/Error.log"));
}

void mainWindow::mediDataDebugLog()
{
    showTransferProtocols(programFolder() + QStringLiteral("medidata/log/Debug.log"));
}

void mainWindow::mediDataSummaryLog()
{
    showTransferProtocols(programFolder() + QStringLiteral("medidata/log/Summary.log"));
}

void mainWindow::mediDataVeskTransferLog()
{
    // Unlike the other logs, this one lies in the XMLinvoices folder.
    showTransferProtocols(programFolder() + QStringLiteral("medidata/XMLinvoices/vesk_transfer.log"));
}

void mainWindow::showFilesForTransferTrustCenter()
{
    if (!m_workspace)
        return;
    QString pfad;
    {
        // If the file cannot be loaded, pfad stays empty and the folders are worked out from the
        // program folder and that empty path.
        PIniFile ini(veskIniPath());
        if (ini.isLoaded()) {
            ini.setGroup(QStringLiteral("XML-Dateien"));
            pfad = ini.readEntry(QStringLiteral("Pfad"), QString());
        }
    }
    const TransferPrograms::TrustFolders folders = TransferPrograms::trustCenterFolders(programFolder(), pfad);
    // A missing TrustX leads to a message but does not end the method: the window opens all the
    // same with the folders found.
    if (folders.trustxMissing) {
        auto *message = new MessageWindow(QStringLiteral(" TrustX-Praxis konnte nicht gestartet werden. \n ")
                                              + QStringLiteral("\n Sie können TrustX-Praxis herunterladen und installieren unter: \n")
                                              + QStringLiteral(" https://www.trustx.ch "),
                                          nullptr);
        message->showCentered(20000);
    }
    auto *window = new PInvoice_Window(m_workspace, true, folders.input, folders.output);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // These two connections are matched by name at run time, so renaming a signal or slot still
    // compiles and merely breaks the link with a warning.
    connect(window, SIGNAL(signalTransfer()), this, SLOT(transferTrustCenter()));
    connect(window, SIGNAL(signalCreateXML()), this, SLOT(createXMLforTransferTrustCenter()));
    // Qt drops this connection when the window is destroyed on closing, so later sent files do not
    // reach a deleted window.
    connect(this, &mainWindow::xmlFileSend, window, &PInvoice_Window::fillData);
    QMdiSubWindow *sub = m_workspace->addSubWindow(window);
    sub->setWindowTitle(window->windowTitle());
    sub->resize(900, 400);
    sub->show();
    m_workspace->setActiveSubWindow(sub);
    childExtendInV();
    childCenter();
}

void mainWindow::transferTrustCenter()
{
    mediDataSending()->transferTrustCenter();
}
