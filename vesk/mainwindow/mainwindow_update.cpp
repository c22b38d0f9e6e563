// mainWindow: the online updates; the windows and their work belong to the update module.
#include "mainwindow.h"

#include "updatewindows.h"

UpdateWindows *mainWindow::updateWindows()
{
    if (!m_updateWindows) {
        m_updateWindows = new UpdateWindows(this);
        connect(m_updateWindows, &UpdateWindows::downloadOk, this, &mainWindow::downloadOk);
    }
    return m_updateWindows;
}

void mainWindow::tariffsUpdate()
{
    updateWindows()->tariffsUpdate();
}

void mainWindow::labListUpdate()
{
    updateWindows()->labListUpdate();
}

void mainWindow::physioListUpdate()
{
    updateWindows()->physioListUpdate();
}

void mainWindow::migelUpdate()
{
    updateWindows()->migelUpdate();
}
