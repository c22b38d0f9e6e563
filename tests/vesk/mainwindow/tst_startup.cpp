// The start-up sequence in a temporary program folder: folder, password file, login, connection
// test, missing database file, and the whole road to the shown main window.
#include "applicationstyle.h"
#include "backupactions.h"
#include "backuprules.h"
#include "cryptfile.h"
#include "dialoginput.h"
#include "dialogpassword.h"
#include "mainwindow.h"
#include "messagewindow.h"
#include "pinputlines.h"
#include "platformconfig.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "practiceschema.h"
#include "practiceupgrades.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "sentrecord.h"
#include "splashscreen.h"
#include "sqllogwindow.h"
#include "startup.h"
#include "startupheap.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleOption>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// The default password of the shipped platform.ini. The temporary program folders have no
// platform.ini and the environment does not set it: the built-in value must do.
const char kDefault[] = "tramolix";

// Each test function has its own generation; a poller left over from an earlier test (its dialog
// never came) stops instead of acting on a later test's dialog with references to a gone frame.
int g_generation = 0;

// Runs action on the next modal dialog that opens (polled from the event loop).
void onNextModal(std::function<void(QWidget *)> action, int triesLeft = 3000, int generation = -1)
{
    if (generation < 0)
        generation = g_generation;
    QTimer::singleShot(20, [action, triesLeft, generation] {
        if (generation != g_generation)
            return;
        QWidget *modal = QApplication::activeModalWidget();
        if (modal)
            action(modal);
        else if (triesLeft > 0)
            onNextModal(action, triesLeft - 1, generation);
    });
}

void typePassword(QWidget *dialog, const QString &text)
{
    auto *login = qobject_cast<dialogPassword *>(dialog);
    QVERIFY(login);
    login->passwordEdit()->clear();
    QTest::keyClicks(login->passwordEdit(), text);
    QTest::keyClick(login->passwordEdit(), Qt::Key_Return);
}

void clickButton(QWidget *dialog, const QString &text)
{
    const auto buttons = dialog->findChildren<QAbstractButton *>();
    for (QAbstractButton *b : buttons) {
        if (b->text() == text) {
            b->click();
            return;
        }
    }
    QFAIL(qPrintable("no button " + text));
}

// The practice database of a test folder (see connectionTest_data).
void makeDatabase(TestSupport::TempProgramFolder &folder, const QString &kind,
                  const QString &name = QStringLiteral("praxis.db"))
{
    const QString file = folder.file(name);
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    if (kind.isEmpty())
        return;
    if (kind == QLatin1String("empty")) {
        QVERIFY(folder.write(name, QByteArray()));
        return;
    }
    if (kind == QLatin1String("no tables")) {
        PSQLiteDatabase db(file);
        QVERIFY(db.open());
        db.exec(QStringLiteral("PRAGMA user_version = 7;"));
        QVERIFY(db.lastError().isEmpty());
        return;
    }
    if (kind == QLatin1String("partial")) {
        // What a form opened on an empty file once left: one table of the practice.
        PSQLiteDatabase db(file);
        QVERIFY(db.open());
        db.exec(createTableSql(QStringLiteral("patienten_1_vesk")));
        QVERIFY(db.lastError().isEmpty());
        return;
    }
    QVERIFY(createPracticeDatabase(file));
    if (kind == QLatin1String("header")) {
        QByteArray bytes = folder.read(name);
        bytes[16] = char(bytes.at(16) ^ 0x5a); // the page size
        QVERIFY(folder.write(name, bytes));
        return;
    }
    if (kind == QLatin1String("cut")) {
        PSQLiteDatabase db(file);
        QVERIFY(db.open());
        db.exec(QStringLiteral("CREATE TABLE fuellung (x TEXT);"));
        for (int i = 0; i < 40; ++i)
            db.exec(QStringLiteral("INSERT INTO fuellung VALUES (?);"), {QString(8000, QLatin1Char('x'))});
        db.close();
        const QByteArray whole = folder.read(name);
        QVERIFY(whole.size() > 400000);
        QVERIFY(folder.write(name, whole.left(whole.size() * 3 / 5)));
    }
}

// The automatic backup switched on for an hour from now, under the default login.
void armAutomaticBackupInOneHour(TestSupport::TempProgramFolder &folder)
{
    const QString at = QTime::currentTime().addSecs(3600).toString(QStringLiteral("hh:mm:ss"));
    QVERIFY(Backup::writeAutoSettings(folder.file("backauto"), QString::fromLatin1(kDefault),
                              Backup::AutoSettings{true, at, QStringLiteral("Auto-Sicherung")}));
}


// Answers the next message box with its first button and keeps its text.
void acceptNextBox(QStringList *texts)
{
    onNextModal([texts](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY2(box, w->metaObject()->className());
        *texts << box->text();
        box->buttons().first()->click();
    });
}

// vesk.ini of a start without login whose backups go to `stick` and replace the one before.
QByteArray iniWithBackupsTo(const QString &stick)
{
    return "[Debug]\r\nStart=tiwela\r\n[Backup]\r\n1. Zielordner=" + stick.toUtf8()
           + "\r\nUeberschreiben=1\r\n";
}
} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

    QString m_oldCurrent;

private slots:
    void initTestCase()
    {
        m_oldCurrent = QDir::currentPath();
        qunsetenv("VESK_DEFAULT_PASSWORD");
    }

    void cleanup()
    {
        ++g_generation;
        QDir::setCurrent(m_oldCurrent);
        loginFailureCount = 0;
        connectionSettings = ConnectionSettings();
        delete mainWindowInstance;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<SplashScreen *>(w))
                delete w;
        }
    }

    void programFolderFromProgramPath()
    {
        TestSupport::TempProgramFolder folder;
        QVERIFY(QDir().mkpath(folder.file("bin")));
        MessageWindow::Recorder notices;
        bool fallback = true;
        const QString found = Startup::locateProgramFolder(folder.file("bin/vesk"), &fallback);
        QVERIFY(!fallback);
        QCOMPARE(found, QDir(folder.path()).canonicalPath() + '/');
        QCOMPARE(programFolder(), found);
        QCOMPARE(QDir::currentPath() + '/', found);
        QVERIFY(notices.shown.isEmpty());
    }

    void programFolderInCapitalsFallsBack()
    {
        QTemporaryDir outside;
        QVERIFY(QDir().mkpath(outside.path() + "/VESK0000"));
        const QString fallbackFolder = outside.path() + "/standard/vesk0000/";
        qputenv("VESK_DEFAULT_FOLDER", fallbackFolder.toLocal8Bit());
        MessageWindow::Recorder notices;
        bool fallback = false;
        const QString found = Startup::locateProgramFolder(outside.path() + "/VESK0000/vesk", &fallback);
        qunsetenv("VESK_DEFAULT_FOLDER");
        QVERIFY(fallback);
        QVERIFY(QDir(fallbackFolder).exists());
        QCOMPARE(found, QDir(fallbackFolder).canonicalPath() + '/');
        QCOMPARE(notices.shown.size(), 1);
        QCOMPARE(notices.shown.at(0).caption.trimmed(), QStringLiteral("Information"));
        QCOMPARE(notices.shown.at(0).ms, 25000);
        QVERIFY(notices.shown.at(0).text.contains("nicht im Ordner 'vesk0000'"));
        // The window names the folder actually used.
        QVERIFY(notices.shown.at(0).text.contains(fallbackFolder.chopped(1)));
        // The fallback folder has no platform.ini: the first password file still takes the
        // default password.
        Startup::ensurePasswordFile();
        QVERIFY(checkPasswordHashFile(kDefault, fallbackFolder + "pwd"));
    }

    // A platform.ini without the default password, with an empty one or with one the login could
    // never accept (under 8 characters) still gives a password that logs in, for the first
    // password file and for the skipped login; blanks around the setting are not part of it.
    void defaultPasswordWithoutSetting_data()
    {
        QTest::addColumn<QByteArray>("platformIni");
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no [Login]") << QByteArray("[Desktop]\r\nOpenCommand = xdg-open %1\r\n")
                                    << QByteArray() << QString::fromLatin1(kDefault);
        QTest::newRow("empty value") << QByteArray("[Login]\r\nDefaultPassword =\r\n")
                                     << QByteArray() << QString::fromLatin1(kDefault);
        QTest::newRow("too short") << QByteArray("[Login]\r\nDefaultPassword = kurz\r\n")
                                   << QByteArray() << QString::fromLatin1(kDefault);
        QTest::newRow("too short in the environment")
            << QByteArray("[Login]\r\nDefaultPassword = andere99\r\n") << QByteArray("  kurz  ")
            << QString::fromLatin1(kDefault);
        QTest::newRow("blanks around the environment value")
            << QByteArray() << QByteArray("  andere99  ") << QStringLiteral("andere99");
    }

    void defaultPasswordWithoutSetting()
    {
        QFETCH(QByteArray, platformIni);
        QFETCH(QByteArray, environment);
        QFETCH(QString, expected);
        TestSupport::TempProgramFolder folder;
        if (!platformIni.isEmpty())
            QVERIFY(folder.write("platform.ini", platformIni));
        if (!environment.isEmpty())
            qputenv("VESK_DEFAULT_PASSWORD", environment);
        const auto restore = qScopeGuard([] { qunsetenv("VESK_DEFAULT_PASSWORD"); });
        QVERIFY(folder.write("vesk.ini", "[Debug]\r\nStart=tiwela\r\n"));
        Startup::locateProgramFolder(folder.file("vesk"));
        Platform::reloadConfig();
        Startup::ensurePasswordFile();
        QVERIFY(checkPasswordHashFile(expected, folder.file("pwd")));
        loginPassword.clear();
        QVERIFY(Startup::login());
        QCOMPARE(loginPassword, expected);
    }

    void firstStartWritesPasswordFileAndAcceptsDefault()
    {
        TestSupport::TempProgramFolder folder;
        Startup::locateProgramFolder(folder.file("vesk"));
        Startup::ensurePasswordFile();
        QVERIFY(checkPasswordHashFile(kDefault, folder.file("pwd")));

        QString captionAfterWrong;
        onNextModal([&](QWidget *dialog) {
            // vesk.ini exists before the dialog asks.
            QVERIFY(QFile::exists(folder.file("vesk.ini")));
            QCOMPARE(dialog->windowTitle(), QStringLiteral("VESK - Passworteingabe"));
            typePassword(dialog, "falsches1");
            captionAfterWrong = dialog->windowTitle();
            typePassword(dialog, kDefault);
        });
        loginPassword.clear();
        QVERIFY(Startup::login());
        QCOMPARE(captionAfterWrong, QStringLiteral("Falsches Passwort!"));
        QCOMPARE(loginPassword, QString::fromLatin1(kDefault));

        // An existing password file is never touched.
        const QByteArray pwd = folder.read("pwd");
        QVERIFY(writePasswordHashFile("anderes99", folder.file("pwd")));
        Startup::ensurePasswordFile();
        QVERIFY(checkPasswordHashFile("anderes99", folder.file("pwd")));
        QVERIFY(pwd != folder.read("pwd"));
    }

    void twentyOneFailuresLockTheLogin()
    {
        TestSupport::TempProgramFolder folder;
        Startup::locateProgramFolder(folder.file("vesk"));
        Startup::ensurePasswordFile();
        bool locked = false;
        onNextModal([&](QWidget *dialog) {
            for (int i = 0; i < 21; ++i)
                typePassword(dialog, "falsch" + QString::number(100 + i));
            typePassword(dialog, kDefault);
            locked = dialog->windowTitle() == dialogPassword::lockedText();
            clickButton(dialog, "Abbrechen");
        });
        QVERIFY(!Startup::login());
        QVERIFY(locked);
    }

    void cancelledLoginStartsNothing()
    {
        TestSupport::TempProgramFolder folder;
        onNextModal([](QWidget *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
        std::unique_ptr<mainWindow> window(Startup::start(folder.file("vesk")));
        QVERIFY(!window);
        QVERIFY(QFile::exists(folder.file("pwd")));
        QVERIFY(!QFile::exists(folder.file("db_con")));
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<SplashScreen *>(w));
    }

    void debugStartSkipsLogin_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("skipped");
        QTest::newRow("tiwela") << QByteArray("tiwela") << true;
        QTest::newRow("TIWELA") << QByteArray("TIWELA") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void debugStartSkipsLogin()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, skipped);
        TestSupport::TempProgramFolder folder;
        QVERIFY(folder.write("vesk.ini", "[Debug]\r\nStart=" + value + "\r\n"));
        Startup::locateProgramFolder(folder.file("vesk"));
        // Whatever pwd holds: the skipped login reads the files with the default password.
        QVERIFY(writePasswordHashFile("anderes99", folder.file("pwd")));
        bool asked = false;
        onNextModal([&](QWidget *dialog) {
            asked = true;
            clickButton(dialog, "Abbrechen");
        });
        loginPassword.clear();
        QCOMPARE(Startup::login(), skipped);
        if (skipped)
            QCOMPARE(loginPassword, QString::fromLatin1(kDefault));
        QTest::qWait(100);
        QCOMPARE(asked, !skipped);
    }

    // db_con there but not to be opened (a folder in its place): the start says so and connects
    // no database; the default file beside it, which may be another practice's, is neither
    // opened by the windows nor checked, upgraded or backed up.
    void unreadableConnectionFileConnectsNoDatabase()
    {
        const auto restore = qScopeGuard([] { connectionSettings = ConnectionSettings(); });
        TestSupport::TempProgramFolder folder;
        QVERIFY(folder.write("vesk.ini", "[Debug]\r\nStart=tiwela\r\n"));
        Startup::locateProgramFolder(folder.file("vesk"));
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("db_con")));
        makeDatabase(folder, "partial");
        const QByteArray before = folder.read("praxis.db");
        armAutomaticBackupInOneHour(folder);
        QString text;
        onNextModal([&](QWidget *box) {
            if (auto *message = qobject_cast<QMessageBox *>(box))
                text = message->text();
            else
                text = QString::fromLatin1(box->metaObject()->className());
            clickButton(box, "OK");
        });
        std::unique_ptr<mainWindow> window(Startup::start(folder.file("vesk")));
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(!text.isEmpty(), 60000);
        QVERIFY2(text.contains("db_con") && text.contains("nicht gelesen") && !text.contains("zahler_2_vesk"),
                 qPrintable(text));
        QCOMPARE(connectionSettings.databaseFile, QString());
        QCOMPARE(folder.read("praxis.db"), before);
        QCOMPARE(window->backupActions()->armedInterval(), -1);
    }

    // The database file: "" none, "practice" a practice database, "empty" 0 bytes, "cut" a
    // practice database cut short, "no tables" a database without any table.
    void connectionTest_data()
    {
        QTest::addColumn<QString>("content"); // "<none>": no db_con
        QTest::addColumn<QString>("database");
        QTest::addColumn<int>("result");
        using T = Startup::ConnectionTest;
        const QString sqlite = QStringLiteral("SQLite\n\npraxis.db\n\n\n0");
        QTest::newRow("missing db_con") << "<none>" << "practice" << int(T::NotTested);
        QTest::newRow("sqlite ok") << sqlite << "practice" << int(T::Succeeded);
        QTest::newRow("database missing") << sqlite << "" << int(T::Failed);
        QTest::newRow("empty file") << sqlite << "empty" << int(T::Damaged);
        QTest::newRow("cut file") << sqlite << "cut" << int(T::Damaged);
        QTest::newRow("no tables") << sqlite << "no tables" << int(T::Damaged);
        QTest::newRow("partial") << sqlite << "partial" << int(T::Damaged);
        QTest::newRow("header") << sqlite << "header" << int(T::Damaged);
        QTest::newRow("firebird") << "Firebird\nserver\npraxis.db\nsysdba\nkey\n3050" << "practice"
                                  << int(T::Failed);
        QTest::newRow("empty driver") << "\n\npraxis.db\n\n\n0" << "practice" << int(T::Failed);
        QTest::newRow("empty content") << "" << "practice" << int(T::Failed);
    }

    void connectionTest()
    {
        QFETCH(QString, content);
        QFETCH(QString, database);
        QFETCH(int, result);
        TestSupport::TempProgramFolder folder;
        Startup::locateProgramFolder(folder.file("vesk"));
        loginPassword = QString::fromLatin1(kDefault);
        makeDatabase(folder, database);
        if (content == "<none>")
            ;
        else if (content.isEmpty())
            QVERIFY(folder.write("db_con", QByteArray()));
        else
            QVERIFY(writeCryptFile(content, folder.file("db_con"), loginPassword));

        connectionSettings.host = QStringLiteral("before");
        QCOMPARE(int(Startup::testConnection()), result);
        if (result == int(Startup::ConnectionTest::Failed)) {
            QCOMPARE(connectionSettings.driver, QStringLiteral("SQLite"));
            QCOMPARE(connectionSettings.host, QStringLiteral("localhost"));
            QCOMPARE(connectionSettings.databaseFile, QString());
        } else {
            QCOMPARE(connectionSettings.host, QStringLiteral("before"));
        }
    }

    // An empty or cut practice database is not greeted as connected, not upgraded and not
    // changed; the user reads what is wrong with it.
    void damagedDatabaseIsReportedAndLeftAlone_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("problem");
        // The name as db_con holds it (written on Windows, blanks around it) and the file.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("empty") << "empty" << "ist leer" << "praxis.db" << "praxis.db";
        QTest::newRow("cut") << "cut" << "database disk image is malformed" << "praxis.db"
                             << "praxis.db";
        QTest::newRow("header") << "header" << "beschädigt" << "praxis.db" << "praxis.db";
        QTest::newRow("partial") << "partial" << "zahler_2_vesk" << "praxis.db" << "praxis.db";
        QTest::newRow("empty, backslash name")
            << "empty" << "ist leer" << "daten\\praxis.db" << "daten/praxis.db";
        QTest::newRow("cut, blanks around the name")
            << "cut" << "database disk image is malformed" << " praxis.db " << "praxis.db";
        // Without a db_con to read (a fresh install into which the database was copied, or one
        // that cannot be opened) the windows open the default file: it is checked as well.
        QTest::newRow("cut, no db_con")
            << "cut" << "database disk image is malformed" << "<none>" << "praxis.db";
        QTest::newRow("header, no db_con") << "header" << "beschädigt" << "<none>" << "praxis.db";
    }
    void damagedDatabaseIsReportedAndLeftAlone()
    {
        QFETCH(QString, database);
        QFETCH(QString, problem);
        QFETCH(QString, name);
        QFETCH(QString, file);
        TestSupport::TempProgramFolder folder;
        QVERIFY(folder.write("vesk.ini", "[Debug]\r\nStart=tiwela\r\n"));
        Startup::locateProgramFolder(folder.file("vesk"));
        if (name != QLatin1String("<none>"))
            QVERIFY(writeCryptFile(QStringLiteral("SQLite\n\n%1\n\n\n0").arg(name),
                                   folder.file("db_con"), QString::fromLatin1(kDefault)));
        makeDatabase(folder, database, file);
        const QByteArray before = folder.read(file);
        armAutomaticBackupInOneHour(folder);
        MessageWindow::Recorder notices;
        QString text;
        onNextModal([&](QWidget *box) {
            if (auto *message = qobject_cast<QMessageBox *>(box))
                text = message->text();
            else // names what came instead of the warning
                text = QString::fromLatin1(box->metaObject()->className());
            clickButton(box, "OK");
        });
        std::unique_ptr<mainWindow> window(Startup::start(folder.file("vesk")));
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(!text.isEmpty(), 60000);
        QVERIFY2(text.contains("praxis.db") && text.contains(problem), qPrintable(text));
        QVERIFY(!notices.texts().contains(" Datenbankverbindung erfolgreich! "));
        // No automatic backup: its copy of the damaged file would take a good backup's place.
        QCOMPARE(window->backupActions()->armedInterval(), -1);
        // After the warning nothing writes into the file: a form opened on a missing table
        // (it creates the table), the upgrades and the partner import run by hand.
        {
            PSQLiteDatabase db;
            QVERIFY(connectDatabase(&db));
            db.exec(createTableSql(QStringLiteral("patienten_1_vesk")));
            QVERIFY(!db.lastError().isEmpty());
            db.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr) VALUES (?);"), {1});
            QVERIFY(!db.lastError().isEmpty());
        }
        // "Neuer Patient" through the window: the form opens (on a missing table it would
        // create it) and its save is refused.
        {
            const auto asker
                = PInputLines::setUnsavedChangesAsker([](const QString &) { return 2; });
            auto restoreAsker = qScopeGuard([&] { PInputLines::setUnsavedChangesAsker(asker); });
            const QDir shipped(TestSupport::sourceDir()
                               + QStringLiteral("/data/programfolder/config_1"));
            QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("config_1")));
            for (const QString &form : shipped.entryList(QDir::Files))
                QFile::copy(shipped.filePath(form), folder.file(QStringLiteral("config_1/") + form));
            QVERIFY(QMetaObject::invokeMethod(window.get(), "kundeNewQuick"));
            QCoreApplication::processEvents();
            const QList<PInputLines *> forms = window->findChildren<PInputLines *>();
            QVERIFY(!forms.isEmpty());
            for (PInputLines *form : forms) {
                form->setText(QStringLiteral("name"), QStringLiteral("Neu"));
                form->setText(QStringLiteral("vorname"), QStringLiteral("Nina"));
                onNextModal([](QWidget *box) {
                    if (auto *dialog = qobject_cast<QDialog *>(box))
                        dialog->reject();
                }, 20);
                QVERIFY(!form->save());
            }
            // The notice says why.
            bool named = false;
            for (const QString &notice : notices.texts())
                named = named || notice.contains(QStringLiteral("wird nicht verändert"));
            QVERIFY2(named, qPrintable(notices.texts().join(QLatin1Char('|'))));
            // A poller whose dialog never came stops here.
            ++g_generation;
        }
        // The backup (by hand and automatic) is refused while the warning stands, and the
        // automatic backup is not armed again when its setting is confirmed.
        const QString refusal
            = Backup::practiceDatabaseRefusal(connectionSettings.databaseFile, programFolder());
        QVERIFY2(refusal.contains(QStringLiteral("kein Backup erstellt")), qPrintable(refusal));
        window->backupActions()->backupAuto();
        QCOMPARE(window->backupActions()->armedInterval(), -1);
        // The record of files sent through MediData only reads it.
        {
            SentRecord::Store record(folder.file(file));
            QVERIFY(!record.add({QStringLiteral("ab12"), QStringLiteral("r.xml"),
                                 QStringLiteral("id1")}));
        }
        createMissingInvoiceTables();
        convertDatabase();
        completeInsurersAndPatientForms();
        window.reset();
        QCOMPARE(folder.read(file), before);

        // The next start warns again.
        text.clear();
        onNextModal([&](QWidget *box) {
            if (auto *message = qobject_cast<QMessageBox *>(box))
                text = message->text();
            else // names what came instead of the warning
                text = QString::fromLatin1(box->metaObject()->className());
            clickButton(box, "OK");
        });
        window.reset(Startup::start(folder.file("vesk")));
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(!text.isEmpty(), 60000);
        QVERIFY2(text.contains(problem), qPrintable(text));
        QCOMPARE(window->backupActions()->armedInterval(), -1);
        window.reset();
        QCOMPARE(folder.read(file), before);
    }

    // Another program holding the file is named as a lock, never as damage with the advice to
    // restore: "Erneut versuchen" checks again once it has let go; "Abbrechen" leaves the file
    // unchanged, not upgraded and not backed up.
    // The start's box about a database it did not take: damage advises a restore; a file that
    // could not be read (a read error of the disk) names the read error and advises checking the
    // medium, never a restore over a file that may be sound.
    void databaseProblemBoxByFinding_data()
    {
        QTest::addColumn<int>("finding");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("restoreAdvised");
        using F = PSQLiteDatabase::Finding;
        QTest::newRow("damaged") << int(F::Damaged) << "ist nicht in Ordnung" << true;
        QTest::newRow("read error") << int(F::Unreadable) << "konnte nicht gelesen werden" << false;
    }
    void databaseProblemBoxByFinding()
    {
        QFETCH(int, finding);
        QFETCH(QString, said);
        QFETCH(bool, restoreAdvised);
        QWidget parent;
        const QString problem = QStringLiteral("disk I/O error");
        Startup::showDatabaseProblem(
            &parent, QStringLiteral("/praxis/praxis.db"),
            PSQLiteDatabase::Check{PSQLiteDatabase::Finding(finding), problem});
        auto *box = parent.findChild<QMessageBox *>();
        QVERIFY(box);
        const QString text = box->text();
        QVERIFY2(text.contains(said) && text.contains(problem)
                     && text.contains(QDir::toNativeSeparators(QStringLiteral("/praxis/praxis.db"))),
                 qPrintable(text));
        QCOMPARE(text.contains(QStringLiteral("stellen Sie sie aus einer Datensicherung wieder her")),
                 restoreAdvised);
        box->close();
    }

    void lockedDatabaseIsReportedAsLock_data()
    {
        QTest::addColumn<bool>("retry");
        QTest::newRow("retried after the lock went") << true;
        QTest::newRow("cancelled") << false;
    }
    void lockedDatabaseIsReportedAsLock()
    {
        QFETCH(bool, retry);
        TestSupport::TempProgramFolder folder;
        QTemporaryDir stick;
        QVERIFY(folder.write("vesk.ini", iniWithBackupsTo(stick.path())));
        Startup::locateProgramFolder(folder.file("vesk"));
        QVERIFY(writeCryptFile(QStringLiteral("SQLite\n\npraxis.db\n\n\n0"), folder.file("db_con"),
                               QString::fromLatin1(kDefault)));
        makeDatabase(folder, QStringLiteral("practice"));
        armAutomaticBackupInOneHour(folder);
        auto holder = std::make_unique<PSQLiteDatabase>(folder.file("praxis.db"));
        QVERIFY(holder->open());
        holder->exec(QStringLiteral("BEGIN EXCLUSIVE;"));
        QVERIFY(holder->lastError().isEmpty());
        const QByteArray before = folder.read("praxis.db");
        MessageWindow::Recorder notices;
        QStringList texts;
        std::function<void(QWidget *)> answer = [&](QWidget *box) {
            if (auto *message = qobject_cast<QMessageBox *>(box))
                texts << message->text();
            if (texts.size() == 1) {
                if (retry) {
                    holder->exec(QStringLiteral("COMMIT;"));
                    holder->close();
                    clickButton(box, "Erneut versuchen");
                } else {
                    clickButton(box, "Abbrechen");
                    onNextModal(answer);
                }
            } else {
                clickButton(box, "OK");
            }
        };
        onNextModal(answer, 3000);
        std::unique_ptr<mainWindow> window(Startup::start(folder.file("vesk")));
        QVERIFY(window);
        QVERIFY(!texts.isEmpty());
        QVERIFY2(texts.first().contains("ein anderes Programm hält die Datei: schliessen und "
                                        "erneut versuchen"),
                 qPrintable(texts.first()));
        if (retry) {
            QCOMPARE(texts.size(), 1);
            QVERIFY(window->backupActions()->armedInterval() > 0);
            QTRY_VERIFY(notices.texts().contains(" Datenbankverbindung erfolgreich! "));
        } else {
            QTRY_COMPARE(texts.size(), 2);
            QVERIFY(!notices.texts().contains(" Datenbankverbindung erfolgreich! "));
            // A lock flags nothing: the backup is armed, and while the lock lasts it says so
            // and writes nothing.
            QVERIFY(window->backupActions()->armedInterval() > 0);
            acceptNextBox(&texts);
            window->backupActions()->backupExec();
            QCOMPARE(texts.size(), 3);
            QVERIFY2(texts.last().contains("gesperrt"), qPrintable(texts.last()));
            QVERIFY(QDir(stick.path()).entryList(QDir::Files).isEmpty());
            QCOMPARE(folder.read("praxis.db"), before);
            // Once the other program has let go, the backup and the writes go through.
            holder->exec(QStringLiteral("COMMIT;"));
            holder.reset();
            window->backupActions()->backupExec();
            QCOMPARE(texts.size(), 3);
            QCOMPARE(QDir(stick.path()).entryList(QDir::Files).size(), 1);
            PSQLiteDatabase db;
            QVERIFY(connectDatabase(&db));
            db.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr) VALUES (?);"), {1});
            QVERIFY2(db.lastError().isEmpty(), qPrintable(db.lastError()));
        }
        for (const QString &t : qAsConst(texts)) {
            QVERIFY2(!t.contains("wieder her") && !t.contains("beschädigt")
                         && !t.contains("nicht in Ordnung"),
                     qPrintable(t));
        }
    }

    // The practice database holds patient data: an existing one that an earlier version left
    // readable by everyone is its owner's only after the start.
    void startTightensTheDatabasePermissions()
    {
        TestSupport::TempProgramFolder folder;
        QVERIFY(folder.write("vesk.ini", "[Debug]\r\nStart=tiwela\r\n"));
        Startup::locateProgramFolder(folder.file("vesk"));
        QVERIFY(writeCryptFile(QStringLiteral("SQLite\n\npraxis.db\n\n\n0"), folder.file("db_con"),
                       QString::fromLatin1(kDefault)));
        makeDatabase(folder, QStringLiteral("practice"));
        QVERIFY(QFile::setPermissions(folder.file("praxis.db"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                          | QFile::ReadOther));
        armAutomaticBackupInOneHour(folder);
        std::unique_ptr<mainWindow> window(Startup::start(folder.file("vesk")));
        QVERIFY(window);
        QVERIFY(window->backupActions()->armedInterval() > 0); // a sound database is backed up
        QCOMPARE(QFile::permissions(folder.file("praxis.db"))
                     & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
    }

    void sqlEcho_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("open");
        QTest::newRow("On") << QByteArray("On") << true;
        QTest::newRow("ON") << QByteArray("ON") << true;
        QTest::newRow("yes") << QByteArray("yes") << false;
        QTest::newRow("1") << QByteArray("1") << false;
    }

    void sqlEcho()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, open);
        TestSupport::TempProgramFolder folder;
        QVERIFY(folder.write("vesk.ini", "[Debug]\r\nSQL=" + value + "\r\n"));
        Startup::locateProgramFolder(folder.file("vesk"));
        Startup::applySqlEcho();
        QCOMPARE(sqlLogWindow() != nullptr, open);
        showSqlLog(false);
    }

    // The road of make run: a fresh folder, the database created on the question, the window
    // shown; the next start finds everything and reports the connection.
    void startToTheMainWindow()
    {
        TestSupport::TempProgramFolder folder;
        QVERIFY(folder.write("vesk.ini", "[Debug]\r\nStart=tiwela\r\n"));
        MessageWindow::Recorder notices;
        QString question;
        onNextModal([&](QWidget *box) {
            question = qobject_cast<QMessageBox *>(box) ? qobject_cast<QMessageBox *>(box)->text()
                                                        : QString::fromLatin1(box->metaObject()->className());
            clickButton(box, "Ja");
        });
        std::unique_ptr<mainWindow> window(Startup::start(folder.file("vesk")));
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(question.contains("praxis.db\n\nexistiert nicht!"));
        QVERIFY(QFile::exists(folder.file("praxis.db")));
        QVERIFY(QFile::exists(folder.file("db_con")));
        QVERIFY(notices.texts().contains(" Neue Datenbankdatei angelegt. "));
        QVERIFY(!notices.texts().contains(" Datenbankverbindung erfolgreich! "));
        PSQLiteDatabase db(folder.file("praxis.db"));
        QVERIFY(db.open());
        QVERIFY(db.exec("SELECT name FROM sqlite_master WHERE name = 'rechpos_1_vesk'") == 1);
        db.close();
        QVERIFY(!QApplication::overrideCursor());
        window.reset();

        notices.shown.clear();
        window.reset(Startup::start(folder.file("vesk")));
        QVERIFY(window);
        QVERIFY(!window->databaseDeclined());
        const auto shown = notices.shown;
        auto success = std::find_if(shown.begin(), shown.end(), [](const MessageWindow::Shown &s) {
            return s.text == QLatin1String(" Datenbankverbindung erfolgreich! ");
        });
        QVERIFY(success != shown.end());
        QCOMPARE(success->ms, 1400);
        QCOMPARE(success->y, -140);
        QCOMPARE(success->caption.trimmed(), QStringLiteral("Test der Datenbankverbindung"));
        // The upgrades' waiting message: its two lines as worded, blanks included (plain text).
        QVERIFY2(notices.texts().contains(" Bitte warten, die Versicherer werden ergänzt ... \n"
                                          " Es kann eventuell eine Minute dauern. "),
                 qPrintable(notices.texts().join(QLatin1Char('|'))));
        QVERIFY(!QApplication::overrideCursor());
    }

    void declinedDatabaseSkipsTheRest()
    {
        TestSupport::TempProgramFolder folder;
        QVERIFY(folder.write("vesk.ini", "[Debug]\r\nStart=tiwela\r\n[Symbolleiste]\r\nKrypt=false\r\n"));
        onNextModal([](QWidget *box) { clickButton(box, "Nein"); });
        std::unique_ptr<mainWindow> window(Startup::start(folder.file("vesk")));
        QVERIFY(window);
        QVERIFY(window->databaseDeclined());
        QVERIFY(connectionSettings.databaseFile.isEmpty());
        QVERIFY(!QFile::exists(folder.file("praxis.db")));
        // The tool-bar settings were not applied: every tool bar stays visible.
        for (QToolBar *bar : window->findChildren<QToolBar *>())
            QVERIFY2(!bar->isHidden(), qPrintable(bar->objectName()));
    }

    // The practice database moved away, "Nein" to the question and the connection dialog
    // cancelled: no backup is armed, and the nightly run and the manual backups refuse by name;
    // last night's backup stays the only one. Connecting the database again arms the backup.
    void declinedDatabaseIsNeverBackedUp()
    {
        TestSupport::TempProgramFolder folder;
        QTemporaryDir stick;
        QVERIFY(folder.write("vesk.ini", iniWithBackupsTo(stick.path())));
        Startup::locateProgramFolder(folder.file("vesk"));
        QVERIFY(writeCryptFile(QStringLiteral("SQLite\n\npraxis.db\n\n\n0"), folder.file("db_con"),
                               QString::fromLatin1(kDefault)));
        makeDatabase(folder, QStringLiteral("practice"));
        {
            PSQLiteDatabase db(folder.file("praxis.db"));
            QVERIFY(db.open());
            db.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr, name) VALUES (?, ?);"),
                    {1, QStringLiteral("Muster")});
            QVERIFY2(db.lastError().isEmpty(), qPrintable(db.lastError()));
        }
        armAutomaticBackupInOneHour(folder);
        MessageWindow::Recorder notices;
        std::unique_ptr<mainWindow> window(Startup::start(folder.file("vesk")));
        QVERIFY(window);
        QVERIFY(window->backupActions()->armedInterval() > 0);
        window->backupActions()->backupExec();
        const QStringList lastNight = QDir(stick.path()).entryList(QDir::Files);
        QCOMPARE(lastNight.size(), 1);
        window.reset();

        QVERIFY(QFile::rename(folder.file("praxis.db"), folder.file("praxis.db.weg")));
        QString question;
        bool dialogCancelled = false;
        onNextModal([&](QWidget *box) {
            if (auto *message = qobject_cast<QMessageBox *>(box))
                question = message->text();
            clickButton(box, "Nein");
            onNextModal([&](QWidget *dialog) {
                if (auto *input = qobject_cast<dialogInput *>(dialog)) {
                    dialogCancelled = true;
                    input->reject();
                }
            });
        });
        window.reset(Startup::start(folder.file("vesk")));
        QVERIFY(window);
        QVERIFY2(question.contains("praxis.db\n\nexistiert nicht!"), qPrintable(question));
        QTRY_VERIFY(dialogCancelled);
        QVERIFY(window->databaseDeclined());
        QCOMPARE(window->backupActions()->armedInterval(), -1);
        QStringList warnings;
        acceptNextBox(&warnings);
        window->backupActions()->backupExec();
        acceptNextBox(&warnings);
        window->backupActions()->backup0000();
        acceptNextBox(&warnings);
        window->backupActions()->backupDatOpt();
        QCOMPARE(warnings.size(), 3);
        for (const QString &w : qAsConst(warnings))
            QVERIFY2(w.contains("keine Praxis-Datenbank verbunden"), qPrintable(w));
        QCOMPARE(QDir(stick.path()).entryList(QDir::Files), lastNight);
        QCOMPARE(window->backupActions()->armedInterval(), -1);

        // "Datenbank Verbindung" with the database again: connected, and the backup is armed.
        QVERIFY(QFile::rename(folder.file("praxis.db.weg"), folder.file("praxis.db")));
        onNextModal([](QWidget *dialog) {
            auto *input = qobject_cast<dialogInput *>(dialog);
            QVERIFY(input);
            input->inputLines->setText(3, QStringLiteral("praxis.db"));
            QTest::mouseClick(input->buttonOk, Qt::LeftButton);
        });
        QVERIFY(QMetaObject::invokeMethod(window.get(), "optionConnectDB"));
        QTRY_VERIFY(notices.texts().contains(" Datenbankverbindung erfolgreich! "));
        QVERIFY(window->backupActions()->armedInterval() > 0);
    }

    // The program's style reads the extension arrows itself: they must be Qt's own pictures at
    // every size, in both directions; other pictures and hints come from the platform's style.
    void applicationStyleKeepsQtPictures_data()
    {
        QTest::addColumn<int>("pixmap");
        QTest::addColumn<int>("direction");
        QTest::newRow("horizontal") << int(QStyle::SP_ToolBarHorizontalExtensionButton) << int(Qt::LeftToRight);
        QTest::newRow("horizontal right to left") << int(QStyle::SP_ToolBarHorizontalExtensionButton) << int(Qt::RightToLeft);
        QTest::newRow("vertical") << int(QStyle::SP_ToolBarVerticalExtensionButton) << int(Qt::LeftToRight);
        QTest::newRow("other picture") << int(QStyle::SP_DialogOkButton) << int(Qt::LeftToRight);
    }

    void applicationStyleKeepsQtPictures()
    {
        QFETCH(int, pixmap);
        QFETCH(int, direction);
        std::unique_ptr<QStyle> ours(makeApplicationStyle());
        auto *proxy = qobject_cast<QProxyStyle *>(ours.get());
        QVERIFY(proxy);
        QStyle *qt = proxy->baseStyle();
        QStyleOption option;
        option.direction = Qt::LayoutDirection(direction);
        const auto sp = QStyle::StandardPixmap(pixmap);
        const QIcon expected = qt->standardIcon(sp, &option);
        const QIcon icon = ours->standardIcon(sp, &option);
        QVERIFY(!expected.availableSizes().isEmpty());
        QCOMPARE(icon.availableSizes(), expected.availableSizes());
        for (const QSize &size : expected.availableSizes()) {
            for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
                const QImage want = expected.pixmap(size, mode).toImage();
                QCOMPARE(icon.pixmap(size, mode).toImage(), want);
            }
        }
        QCOMPARE(ours->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 0);
        QCOMPARE(ours->styleHint(QStyle::SH_ToolTip_FallAsleepDelay), qt->styleHint(QStyle::SH_ToolTip_FallAsleepDelay));
    }

    // The start-up's heap: begin() grows the heap by the reserve at once and takes a block of
    // megabytes from it; end() maps such blocks by themselves again; a second end() and an end()
    // without begin() change nothing.
    void startupHeapReserve()
    {
        const int mb = 1 << 20;
        // Whether the address lies in the mapping the process maps marks as its heap.
        auto inHeap = [](const void *p) {
            QFile maps(QStringLiteral("/proc/self/maps"));
            if (!maps.open(QIODevice::ReadOnly))
                return false;
            const auto address = reinterpret_cast<quintptr>(p);
            for (const QByteArray &line : maps.readAll().split('\n')) {
                const QList<QByteArray> range = line.left(line.indexOf(' ')).split('-');
                if (range.size() == 2 && range.at(0).toULongLong(nullptr, 16) <= address
                    && address < range.at(1).toULongLong(nullptr, 16))
                    return line.endsWith("[heap]");
            }
            return false;
        };
        StartupHeap::end();
        const auto *low = static_cast<char *>(sbrk(0));
        StartupHeap::begin();
        QVERIFY(static_cast<char *>(sbrk(0)) - low >= StartupHeap::kReserveBytes);
        std::unique_ptr<char[]> during(new char[3 * mb]);
        std::memset(during.get(), 1, 3 * mb);
        QVERIFY(inHeap(during.get()));
        StartupHeap::end();
        StartupHeap::end();
        std::unique_ptr<char[]> after(new char[3 * mb]);
        QVERIFY(!inHeap(after.get()));
    }
};

VESK_TEST(TestStartup)
#include "tst_startup.moc"
