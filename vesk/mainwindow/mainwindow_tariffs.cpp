// mainWindow: the tariff settings windows.
#include "mainwindow.h"

#include "tpwwindow.h"

void mainWindow::option_TPWerte()
{
    // Each opening makes a new dialog; it is freed when closed.
    auto *window = new TPW_Window;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}
