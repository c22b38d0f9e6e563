// mainWindow: the busy note as the service window's add-position dialogs reach it.
#include "mainwindow.h"

void mainWindow::showServiceBusy(const QString &text, bool animate)
{
    showBusyMessage(text, animate);
}

void mainWindow::clearServiceBusy()
{
    clearBusyMessage();
}
