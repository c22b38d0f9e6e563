// A main window on a temporary program folder, for the tests of its menus, workspace and help.
#pragma once

#include "fakedesktop.h"
#include "mainwidget.h"
#include "mainwindow.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "testsupport.h"

#include <QDir>
#include <memory>

// The folder holds an empty practice database so that no question interrupts the
// construction; web links and folders go to a FakeDesktop.
struct MainWindowFixture
{
    TestSupport::TempProgramFolder folder;
    Platform::FakeDesktop desktop;
    std::unique_ptr<mainWindow> window;

    explicit MainWindowFixture(const QByteArray &ini = QByteArray())
    {
        setProgramFolder(folder.path());
        QDir::setCurrent(folder.path());
        loginPassword = QStringLiteral("tramolix");
        connectionSettings = ConnectionSettings();
        folder.write(QStringLiteral("vesk.ini"), ini);
        createPracticeDatabase(folder.file(connectionSettings.databaseFile));
        Platform::Desktop::setInstance(&desktop);
        window.reset(new mainWindow);
        setApplicationMainWidget(window.get());
    }

    ~MainWindowFixture()
    {
        setApplicationMainWidget(nullptr);
        window.reset();
        Platform::Desktop::setInstance(nullptr);
    }

    MainWindowFixture(const MainWindowFixture &) = delete;
    MainWindowFixture &operator=(const MainWindowFixture &) = delete;
};
