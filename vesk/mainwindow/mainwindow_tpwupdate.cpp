// mainWindow: the list downloads of the update windows; the work is done by ListDownloadHost,
// whose end the main window passes on as downloadOk() or downloadFailed().
#include "mainwindow.h"

#include "pftp.h"
#include "pprogressbars.h"
#include "tpwlistdownload.h"

#include <QTextEdit>

ListDownloadHost *mainWindow::listDownloads()
{
    if (!m_listDownloads) {
        m_listDownloads = new ListDownloadHost(this);
        connect(m_listDownloads, &ListDownloadHost::downloadOk, this, &mainWindow::downloadOk);
        connect(m_listDownloads, &ListDownloadHost::downloadFailed, this, &mainWindow::downloadFailed);
    }
    return m_listDownloads;
}

void mainWindow::setDownloadWindow(QWidget *window, QTextEdit *log, PProgressBars *bars)
{
    listDownloads()->setDownloadWindow(window, log, bars);
}

void mainWindow::connectedToServer(QTextEdit *log, PFtp *ftp, PProgressBars *bars)
{
    listDownloads()->connectedToServer(log, ftp, bars);
}

void mainWindow::unconnectedToServer(QTextEdit *log)
{
    listDownloads()->unconnectedToServer(log);
}

void mainWindow::notLoggedToServer(QTextEdit *log)
{
    listDownloads()->notLoggedToServer(log);
}

void mainWindow::listUpdateCancel()
{
    listDownloads()->listUpdateCancel();
}
