// The practice program: fixes its program folder, logs in and runs the main window.
#include "fontwarmup.h"
#include "germanbuttons.h"
#include "mainwindow.h"
#include "messagewindow.h"
#include "startup.h"
#include "startupclock.h"
#include "startupheap.h"
#include "windowhooks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>

#include <memory>

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    StartupHeap::begin();
    StartupClock::start();
    FontWarmUp::start();
    QApplication app(argc, argv);
    Platform::useGermanDialogs(app);
    StartupClock::step("application");
    MessageWindow::installAsMessageSink();
    installDatabaseWindowHooks();

    // The program file as called keeps the path through a linked vesk0000 folder; a bare name
    // found on the search path says nothing about the folder.
    QString programPath = argc > 0 ? QString::fromLocal8Bit(argv[0]) : QString();
    if (!programPath.contains(QLatin1Char('/')))
        programPath = QCoreApplication::applicationFilePath();

    std::unique_ptr<mainWindow> window(Startup::start(programPath));
    if (!window) {
        StartupHeap::end();
        return 0;
    }

    // Start-up benchmark: report and end as soon as the window has been shown.
    if (qgetenv("VESK_BENCH_QUIT_WHEN_SHOWN") == "1") {
        QTimer::singleShot(0, &app, [&] {
            QTextStream(stdout) << "shown after " << sinceStart.elapsed() << " ms" << Qt::endl;
            QCoreApplication::quit();
        });
    }
    // The start-up's heap reserve ends once the first windows are painted.
    QTimer::singleShot(0, [] { StartupHeap::end(); });
    return app.exec();
}
