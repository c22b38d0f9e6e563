// mainWindow: the window of XML invoices to send through MediData and the window of responses.
#include "mainwindow.h"

#include "ownerfiles.h"
#include "pinvoiceresponsewindow.h"
#include "pinvoicewindow.h"
#include "programfolder.h"
#include "pworkspace.h"

#include <QDir>
#include <QMdiSubWindow>

namespace {

// Connects a signal of the window to a slot of the main window when the module that owns the
// slot (sending, batch creation) is built into this program.
void connectIfPresent(QObject *sender, const char *signal, mainWindow *receiver, const char *slot)
{
    const QByteArray normal = QMetaObject::normalizedSignature(slot + 1);
    if (receiver->metaObject()->indexOfSlot(normal.constData()) >= 0)
        QObject::connect(sender, signal, receiver, slot);
}

} // namespace

void mainWindow::showFilesForTransferMediData()
{
    if (!m_workspace)
        return;
    for (const char *sub : {"medidata", "medidata/XMLinvoices", "medidata/XMLinvoices/transmitted",
                            "medidata/XMLinvoices/created", "medidata/XMLinvoices/archive"})
        Platform::makeOwnerOnlyPath(programFolder() + QLatin1String(sub));
    auto *window = new PInvoice_Window(m_workspace, false, QString(), QString());
    window->setAttribute(Qt::WA_DeleteOnClose);
    connectIfPresent(window, SIGNAL(signalTransfer()), this, SLOT(transferMediData()));
    connectIfPresent(window, SIGNAL(signalSelectedTransfer(QStringList)), this, SLOT(transferMediData(QStringList)));
    connectIfPresent(window, SIGNAL(signalCreateXML()), this, SLOT(createXMLforTransferMediData()));
    connect(this, &mainWindow::xmlFileSend, window, &PInvoice_Window::fillData);
    QMdiSubWindow *sub = m_workspace->addSubWindow(window);
    sub->setWindowTitle(window->windowTitle());
    sub->resize(900, 400);
    sub->show();
    m_workspace->setActiveSubWindow(sub);
    childExtendInV();
    childCenter();
}

void mainWindow::medidataResponseList()
{
    if (!m_workspace)
        return;
    auto *window = new PInvoiceResponse_Window(m_workspace, programFolder() + QStringLiteral("medidata/XMLresponses/received"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *sub = m_workspace->addSubWindow(window);
    sub->setWindowTitle(window->windowTitle());
    sub->resize(900, 500);
    sub->show();
    m_workspace->setActiveSubWindow(sub);
}
