// mainWindow: the dialog of the XML 4.0 batch and the Stop of its progress window.
#include "mainwindow.h"

#include "xmlbatchdialog.h"

#include <QCoreApplication>

void mainWindow::createXMLforTransferMediData()
{
    createXMLforTransfer(QStringLiteral("MediData"));
    emit xmlFileSend();
}

void mainWindow::createXMLforTransferTrustCenter()
{
    createXMLforTransfer(QStringLiteral("TrustCenter"));
}

void mainWindow::createXMLforTransfer(const QString &destination)
{
    XmlBatchDialog::run(this, destination, &xmlCancel);
}

void mainWindow::transferCancel()
{
    xmlCancel = true;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
}
