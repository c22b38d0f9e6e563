// The main window's construction: what it writes on a first start, its title, the old program
// file, the logo flag, and the busy note of the status line.
#include "cryptfile.h"
#include "mainwindow.h"
#include "pinifile.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMovie>
#include <QScreen>
#include <QStatusBar>
#include <QtTest>

#include <memory>

// Builds the main window over a temporary program folder and checks what it read from there, what
// it wrote and what it shows. The constructor does the work under test, so each test first puts
// its files into the folder and then calls construct(). The window also depends on globals: the
// program folder, the login password and the connection settings, which init() sets again before
// each test. Tests that need no database clear the database file name; the title test keeps the
// default and creates the database itself.
class TestMainWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TempProgramFolder> m_folder;

    // The caller owns the window. When the result is not stored, the window lives until the end of
    // that statement, so two calls in a row never have two windows open.
    std::unique_ptr<mainWindow> construct()
    {
        return std::unique_ptr<mainWindow>(new mainWindow);
    }

private slots:
    // Runs before each test function and each data row. The folder must exist before its path is
    // made the program folder, and the fresh ConnectionSettings undo a file name cleared by an
    // earlier test.
    void init()
    {
        m_folder.reset(new TestSupport::TempProgramFolder);
        setProgramFolder(m_folder->path());
        loginPassword = QStringLiteral("tramolix");
        connectionSettings = ConnectionSettings();
    }

    // Qt Test also calls this after a failed test, so the folder object does not outlive its test.
    void cleanup() { m_folder.reset(); }

    void firstStartInEmptyFolder()
    {
        connectionSettings.databaseFile.clear();
        auto window = construct();
        QCOMPARE(window->objectName(), QStringLiteral("mainWindow"));
        QCOMPARE(mainWindowInstance, window.get());
        QCOMPARE(window->windowTitle(),
                 " V E S K  Version " + versionString + " für Linux   Keine Datenbankverbindung.. ");
        // The file is encrypted and can be read back only with the password set in init(). Its
        // text has six lines: the database type, four empty ones and a 0.
        QCOMPARE(readCryptFile(m_folder->file("db_con"), loginPassword),
                 QStringLiteral("SQLite\n\n\n\n\n0"));
        // Ten parts after splitting means nine line breaks in the file.
        QCOMPARE(m_folder->read("rwerte").split('\n').size(), 10);
        for (const char *name : {"pmargins", "rtitle", "pkonto"})
            QVERIFY2(!QFile::exists(m_folder->file(name)), name);
        QVERIFY(QDir(m_folder->file("ini.old")).exists());
        PIniFile ini(m_folder->file("vesk.ini"));
        ini.setGroup("Menus");
        QCOMPARE(ini.readEntry("Sprache beim Start"), QStringLiteral("deutsch"));
        QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Bereit"));
        QVERIFY(window->isVisible());

        // Centred on the screen, 50 pixels up (a frame may add a pixel or two after showing).
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Measured between the centres of frame and screen. The expected vertical offset is -50,
        // so adding 50 gives 0; -52 still passes and -53 does not.
        const QPoint offset = window->frameGeometry().center() - screen.center();
        QVERIFY2(qAbs(offset.x()) <= 2 && qAbs(offset.y() + 50) <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
        // Destroying the window must also clear the global pointer to it, or later code would use
        // a deleted window.
        window.reset();
        QCOMPARE(mainWindowInstance, nullptr);
    }

    void titleNamesTheProvider_data()
    {
        QTest::addColumn<QByteArray>("chefNrLe");
        QTest::addColumn<QString>("namePart");
        QTest::newRow("default therapist 1") << QByteArray() << " -- Leistungserbringer: Anna Muster";
        QTest::newRow("therapist 2, short name") << QByteArray("2") << "";
        // Placed inside a quoted SQL literal, this value would become a condition that is true for
        // each row and could bring up Anna Muster. The empty name part shows that it is treated as
        // a plain value.
        QTest::newRow("quote in the number") << QByteArray("1' OR '1'='1") << "";
    }

    void titleNamesTheProvider()
    {
        QFETCH(QByteArray, chefNrLe);
        QFETCH(QString, namePart);
        // The database is created, filled and closed before the window is constructed, because the
        // title is composed from it during construction.
        QVERIFY(createPracticeDatabase(m_folder->file("praxis.db")));
        PSQLiteDatabase db(m_folder->file("praxis.db"));
        QVERIFY(db.open());
        db.exec("INSERT INTO therapeuten_1_vesk (nr, vorname, name) VALUES (1, 'Anna', 'Muster')");
        db.exec("INSERT INTO therapeuten_1_vesk (nr, vorname, name) VALUES (2, 'B', 'C')");
        db.close();
        // Without an entry no vesk.ini is written at all, which is the case where therapist 1 is
        // the default.
        if (!chefNrLe.isEmpty())
            QVERIFY(m_folder->write("vesk.ini", "[Therapeut]\r\nchefNrLe=" + chefNrLe + "\r\n"));
        auto window = construct();
        QCOMPARE(window->windowTitle(), " V E S K  Version " + versionString
                                            + " für Linux   Datenbankdatei: praxis.db (SQLite)"
                                            + namePart + ". ");
    }

    void oldProgramFileRemovedOnlyBesideNewOne()
    {
        connectionSettings.databaseFile.clear();
        QVERIFY(m_folder->write("veskOld00", "old"));
        // With only the old file present it must stay. The second construction finds "vesk" beside
        // it and removes it.
        construct();
        QVERIFY(QFile::exists(m_folder->file("veskOld00")));
        QVERIFY(m_folder->write("vesk", "new"));
        construct();
        QVERIFY(!QFile::exists(m_folder->file("veskOld00")));
    }

    void logoFlagAfterMigration()
    {
        connectionSettings.databaseFile.clear();
        QVERIFY(m_folder->write("riconOn", "0"));
        QVERIFY(!construct()->logoOn()); // the old file became Logo=NO before it was read
        // The spaces around the value and the German "Ja" are deliberate: both must still be read
        // as on.
        QVERIFY(m_folder->write("vesk.ini", "[Rechnung]\r\nLogo= Ja \r\n"));
        QVERIFY(construct()->logoOn());
    }

    // The busy note with the program folder's animation: the movie is read only for the first
    // note, the label has the movie's size before and after.
    void busyNote()
    {
        connectionSettings.databaseFile.clear();
        QVERIFY(
            QFile::copy(TestSupport::sourceDir() + QStringLiteral("/data/programfolder/work.gif"),
                        m_folder->file("work.gif")));
        // Constructed after the animation was copied, so the file is there when the label's size
        // is determined.
        auto window = construct();
        QLabel *busy = nullptr;
        // The labels have no names to search for. The note is the one set to rich text, and the
        // animation is the other label under the same parent; a further label in either place
        // would make these loops ambiguous.
        for (QLabel *label : window->statusBar()->findChildren<QLabel *>()) {
            if (label->textFormat() == Qt::RichText)
                busy = label;
        }
        QVERIFY(busy);
        QLabel *animation = nullptr;
        for (QLabel *label : busy->parentWidget()->findChildren<QLabel *>())
            if (label != busy)
                animation = label;
        QVERIFY(animation);
        QVERIFY(!animation->movie());
        // Taken while no movie is set. The comparison after showBusyMessage() makes sure that the
        // status line does not change its height or width when the first note appears.
        const QSize before = animation->sizeHint();
        window->showBusyMessage(QStringLiteral("Rechnungen werden erstellt"), true);
        QVERIFY(animation->movie());
        QCOMPARE(animation->movie()->state(), QMovie::Running);
        QVERIFY(!animation->movie()->currentPixmap().isNull());
        QCOMPARE(animation->sizeHint(), before);
        QCOMPARE(busy->text(), QStringLiteral("<nobr><font color=#CC5555><b>&nbsp;Rechnungen werden "
                                              "erstellt&nbsp;</b></font>"));
        QVERIFY(busy->isVisible());

        // Qt keeps override cursors on a stack, and overrideCursor() is null only when it is
        // empty. Clearing the note must therefore leave no wait cursor behind.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        window->clearBusyMessage();
        QVERIFY(busy->text().isEmpty());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Bereit"));
    }

    // The GIF header's screen size is the size of the movie's frames.
    void gifScreenSize()
    {
        const QString shipped
            = TestSupport::sourceDir() + QStringLiteral("/data/programfolder/work.gif");
        QMovie movie(shipped, "gif");
        // Decodes the first frame, so the expected size comes from Qt's own reader and not from a
        // fixed number.
        QVERIFY(movie.jumpToFrame(0));
        QCOMPARE(mainWindow::gifScreenSize(shipped), movie.currentPixmap().size());
        // Seven bytes: the six of the signature and one more. The width and height of a GIF take
        // the four bytes after the signature, so ten are needed.
        QVERIFY(m_folder->write("short.gif", "GIF89a\x10"));
        // Has a GIF name but starts with the PNG signature, so the content must decide and not the
        // extension.
        QVERIFY(m_folder->write("other.gif", "\x89PNG\r\n\x1a\n\0\0\0\0"));
        // The third file is never created. All three cases must give an invalid QSize, which a
        // caller can tell from a real size.
        for (const char *name : {"short.gif", "other.gif", "missing.gif"})
            QVERIFY2(!mainWindow::gifScreenSize(m_folder->file(name)).isValid(), name);
    }
};

VESK_TEST(TestMainWindow)
#include "tst_mainwindow.moc"
