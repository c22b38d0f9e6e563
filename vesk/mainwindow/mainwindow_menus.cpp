// mainWindow: the tool-bar settings of the menus built by MenuBuilder.
#include "mainwindow.h"

#include "menubuilder.h"

void mainWindow::readToolbarSettings()
{
    if (m_menus)
        m_menus->readToolbarSettings();
}

void mainWindow::saveToolbarSettings()
{
    if (m_menus)
        m_menus->saveToolbarSettings();
}
