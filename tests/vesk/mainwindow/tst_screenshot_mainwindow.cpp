// Pictures of the main window as a user sees it on the program folder that the build lays out.
// Runs only when VESK_SCREENSHOT_DIR names a folder (scripts/screenshots-mainwindow.sh starts it
// under Xvfb); the ordinary test run skips it.
#include "mainwidget.h"
#include "mainwindow.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QtTest>

#include <memory>

class MainWindowScreenshotTest : public QObject
{
    Q_OBJECT

    QString m_dir;

    // The whole primary screen is taken, not just the window, so a popup such as an open menu is
    // in the picture too. A failed check here marks the test as failed but returns only from this
    // helper; the calling test goes on.
    void grab(const QString &name)
    {
        // The wait keeps the event loop running, so pending painting can finish before the screen
        // is read.
        QTest::qWait(600);
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(m_dir + QLatin1Char('/') + name, "PNG"));
    }

    // A copy of the laid-out program folder, so that the pictures change nothing there.
    static bool copyTree(const QString &from, const QString &to)
    {
        QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // The relative path is appended directly, so the target folder must end in a slash.
            const QString target = to + QDir(from).relativeFilePath(file);
            QDir().mkpath(QFileInfo(target).path());
            // QFile::copy never overwrites; a file already in the target ends the copy with false.
            if (!QFile::copy(file, target))
                return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        m_dir = qEnvironmentVariable("VESK_SCREENSHOT_DIR");
        // A skip in initTestCase skips the test functions of the whole class.
        if (m_dir.isEmpty())
            QSKIP("VESK_SCREENSHOT_DIR not set");
    }

    void mainWindowWithWorkspaceButtons()
    {
        TestSupport::TempProgramFolder folder;
        // Without this check a folder that is missing or empty would pass as a successful copy of
        // nothing.
        QVERIFY(QFileInfo(TestSupport::programFolder() + QStringLiteral("vesk.ini")).isFile());
        QVERIFY(copyTree(TestSupport::programFolder(), folder.path()));
        // Program folder and current directory must point to the copy before the window is built.
        setProgramFolder(folder.path());
        QDir::setCurrent(folder.path());
        loginPassword = QStringLiteral("tramolix");
        connectionSettings = ConnectionSettings();
        // A database that came with the copy is kept; a new one is made only when there is none.
        if (!QFileInfo::exists(folder.file(connectionSettings.databaseFile)))
            createPracticeDatabase(folder.file(connectionSettings.databaseFile));

        std::unique_ptr<mainWindow> window(new mainWindow);
        setApplicationMainWidget(window.get());
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        grab(QStringLiteral("mainwindow.png"));

        window->info();
        grab(QStringLiteral("mainwindow_about.png"));
        QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(5, 5));

        for (QAction *a : window->menuBar()->actions()) {
            if (a->text() == QLatin1String("Fenster"))
                window->menuBar()->setActiveAction(a);
        }
        grab(QStringLiteral("mainwindow_menu.png"));
        // The main widget is unset while the window still exists, because the unique_ptr destroys
        // it on leaving the function.
        setApplicationMainWidget(nullptr);
    }
};

VESK_TEST(MainWindowScreenshotTest)
#include "tst_screenshot_mainwindow.moc"
