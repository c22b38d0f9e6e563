// mainWindow: the open services of the practice to and from a services file.
#include "mainwindow.h"

#include "serviceexchangeui.h"

void mainWindow::exportLEtoFile()
{
    exportLEtoFile(QString(), QString());
}

void mainWindow::exportLEtoFile(QString patientNr, QString caseNr)
{
    ServiceExchangeUi::exportToFile(this, patientNr, caseNr);
}

void mainWindow::addLEfromFile()
{
    addLEfromFile(QString(), QString());
}

void mainWindow::addLEfromFile(QString patientNr, QString caseNr)
{
    ServiceExchangeUi::importFromFile(this, patientNr, caseNr);
}
