// The start-up sequence of the practice program.
#include "startup.h"

#include "applicationstyle.h"
#include "cryptfile.h"
#include "dialogpassword.h"
#include "fontwarmup.h"
#include "mainsettings.h"
#include "mainwidget.h"
#include "mainwindow.h"
#include "messagewindow.h"
#include "ownerfiles.h"
#include "pdftext.h"
#include "piconfactory.h"
#include "pinifile.h"
#include "platformconfig.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "practiceschema.h"
#include "practiceupgrades.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "splashscreen.h"
#include "sqllogwindow.h"
#include "startupclock.h"
#include "translation.h"
#include "windowupgradefeedback.h"

#include <QDebug>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

#include <future>
#include <memory>

namespace {

void installQtTranslation()
{
    auto *translator = new QTranslator(qApp);
    translator->load(programFolder() + QStringLiteral("qt_de.qm"));
    QCoreApplication::installTranslator(translator);
}

} // namespace

void Startup::setWhiteBase()
{
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Base, QColor(255, 255, 255));
    QApplication::setPalette(palette);
}

QString Startup::locateProgramFolder(const QString &programPath, bool *fallback)
{
    const QString marker = QStringLiteral("vesk0000");
    QString path = QDir::fromNativeSeparators(QFileInfo(programPath).absoluteFilePath());
    const int at = path.lastIndexOf(marker);
    if (at >= 0)
        QDir::setCurrent(path.left(at + marker.size()) + QLatin1Char('/'));

    const QString current = QDir::currentPath();
    const bool inside = current.right(9).contains(marker);
    if (fallback)
        *fallback = !inside;
    if (!inside) {
        QString folder = Platform::setting(QStringLiteral("Paths"),
                                           QStringLiteral("DefaultProgramFolder"),
                                           "VESK_DEFAULT_FOLDER",
                                           QDir::homePath() + QStringLiteral("/vesk0000/"));
        folder = QDir::fromNativeSeparators(folder);
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        Platform::makeOwnerOnlyPath(folder);
        QString shown = folder;
        shown.chop(1);
        auto *notice = new MessageWindow(
            QStringLiteral(" Das Vesk-Programm befindet sich nicht im Ordner 'vesk0000'. ")
            + QStringLiteral("\n\n")
            + QStringLiteral(" Das Program wird allenfalls nicht korrekt arbeiten können. ")
            + QStringLiteral("\n\n")
            + QStringLiteral(" Es greift auf den Ordner %1 zu und nicht mehr auf den "
                             "Standardordner! ").arg(shown));
        notice->setCaption(QStringLiteral("Information"));
        QApplication::beep();
        notice->showCentered(25000);
        QDir::setCurrent(folder);
    }
    setProgramFolder(QDir::currentPath());
    Platform::setConfigFolder(programFolder());
    return programFolder();
}

void Startup::ensurePasswordFile()
{
    const QString pwd = programFolder() + QStringLiteral("pwd");
    if (!QFile::exists(pwd) && !writePasswordHashFile(defaultLoginPassword(), pwd))
        qWarning().noquote() << QStringLiteral("Die Passwortdatei %1 konnte nicht angelegt werden.").arg(pwd);
}

bool Startup::loginSkipped()
{
    PIniFile ini(veskIniPath());
    if (!ini.isLoaded())
        return false;
    ini.setGroup(QStringLiteral("Debug"));
    return ini.readEntry(QStringLiteral("Start")) == QLatin1String("tiwela");
}

bool Startup::login()
{
    if (loginSkipped()) {
        loginPassword = defaultLoginPassword();
        return true;
    }
    dialogPassword dialog(nullptr, programFolder() + QStringLiteral("pwd"), QStringLiteral("demo"));
    dialog.setWindowTitle(QStringLiteral("VESK - Passworteingabe"));
    dialog.setWindowIcon(QIcon(PIconFactory(QStringLiteral("vesk"))));
    return dialog.exec() == QDialog::Accepted;
}

SplashScreen *Startup::showSplashScreen()
{
    QPixmap picture(400, 220);
    picture.fill(Qt::white);
    auto *splash = new SplashScreen(picture);
    QFont font(QStringLiteral("Helvetica"), 10);
    font.setBold(true);
    splash->setFont(font);
    splash->message(QStringLiteral("VESK\n\nVersion %1\n\nAdministration für Arzt- und "
                                   "Therapiepraxen\n\nDas Programm wird gestartet ...")
                        .arg(versionString),
                    68, QColor(60, 25, 90));
    splash->show();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
    return splash;
}

void Startup::applySqlEcho()
{
    PIniFile ini(veskIniPath());
    if (!ini.isLoaded())
        return;
    ini.setGroup(QStringLiteral("Debug"));
    const QString value = ini.readEntry(QStringLiteral("SQL"), QStringLiteral("off"));
    showSqlLog(value.toLower() == QLatin1String("on"));
}

QString Startup::connectionDatabaseFile()
{
    // Read as every connection reads it ("daten\praxis.db" written on Windows, blanks around
    // it; the default when db_con is missing): the check, its guard and the upgrades concern the
    // file the windows will open.
    const ConnectionSettings connection = MainSettings::connectionOfThisStart();
    const QString databaseFile = practiceDatabaseName(connection.databaseFile);
    if (databaseFile.isEmpty() || connection.driver != QLatin1String("SQLite")
        || !QFileInfo(programFolder() + databaseFile).isFile())
        return QString();
    return programFolder() + databaseFile;
}

Startup::ConnectionTest Startup::testConnection()
{
    return testConnection(connectionDatabaseFile());
}

PSQLiteDatabase::Check Startup::databaseCheck(const QString &databaseFile)
{
    // A file without the practice's own tables is no practice database, however sound: the
    // upgrades would build a partial one in it and the backups would keep that.
    return databaseFile.isEmpty() ? PSQLiteDatabase::Check()
                                  : PSQLiteDatabase::checkFile(databaseFile, practiceCoreTables());
}

QString Startup::databaseProblem(const QString &databaseFile)
{
    return databaseCheck(databaseFile).text;
}

PSQLiteDatabase::Check Startup::retryWhileLocked(const QString &databaseFile,
                                                 PSQLiteDatabase::Check check)
{
    while (check.finding == PSQLiteDatabase::Finding::Locked) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Test der Datenbankverbindung"),
                        QStringLiteral("Die Datenbankdatei\n\n%1\n\nist gesperrt: ein anderes "
                                       "Programm hält die Datei: schliessen und erneut "
                                       "versuchen.\n\nSolange sie gesperrt ist, wird sie nicht "
                                       "aktualisiert, nicht gesichert und nicht verändert.")
                            .arg(QDir::toNativeSeparators(databaseFile)));
        QPushButton *retry
            = box.addButton(QStringLiteral("Erneut versuchen"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
        box.setDefaultButton(retry);
        const bool cursor = QApplication::overrideCursor() != nullptr;
        if (cursor)
            QApplication::restoreOverrideCursor();
        box.exec();
        if (cursor)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        if (box.clickedButton() != retry)
            break;
        check = databaseCheck(databaseFile);
    }
    return check;
}

void Startup::showDatabaseProblem(QWidget *parent, const QString &databaseFile,
                                  const PSQLiteDatabase::Check &check)
{
    // A read error says nothing about the content: a restore over a sound file would lose the
    // work since the backup.
    const QString text
        = check.finding == PSQLiteDatabase::Finding::Unreadable
              ? QStringLiteral("Die Datenbankdatei\n\n%1\n\nkonnte nicht gelesen werden:\n%2\n\n"
                               "Sie wurde nicht aktualisiert. Prüfen Sie den Datenträger (oder die "
                               "Verbindung zum Netzlaufwerk) und die Berechtigungen und starten Sie "
                               "das Programm neu. Stellen Sie die Datei nicht aus einer "
                               "Datensicherung wieder her, solange nicht feststeht, dass sie "
                               "beschädigt ist.")
              : QStringLiteral("Die Datenbankdatei\n\n%1\n\nist nicht in Ordnung:\n%2\n\n"
                               "Sie wurde nicht verändert und nicht aktualisiert. Bitte stellen Sie "
                               "sie aus einer Datensicherung wieder her oder verbinden Sie eine "
                               "andere Datenbank.");
    auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Test der Datenbankverbindung"),
                                text.arg(QDir::toNativeSeparators(databaseFile), check.text),
                                QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

Startup::ConnectionTest Startup::testConnection(const QString &databaseFile, bool checkIntegrity)
{
    if (MainSettings::connectionFileUnreadable())
        return ConnectionTest::Unreadable;
    {
        QFile file(programFolder() + QStringLiteral("db_con"));
        if (!file.open(QIODevice::ReadOnly))
            return ConnectionTest::NotTested;
    }
    bool ok = false;
    if (!databaseFile.isEmpty()) {
        PSQLiteDatabase db(databaseFile);
        ok = db.open();
        db.close();
    }
    if (!ok) {
        connectionSettings = ConnectionSettings::resetValues();
        return ConnectionTest::Failed;
    }
    if (checkIntegrity) {
        const PSQLiteDatabase::Check check = databaseCheck(databaseFile);
        if (check.finding == PSQLiteDatabase::Finding::Locked)
            return ConnectionTest::Locked;
        if (!check.text.isEmpty())
            return ConnectionTest::Damaged;
    }
    return ConnectionTest::Succeeded;
}

void Startup::runUpgrades(mainWindow *window)
{
    WindowUpgradeFeedback feedback(window);
    createMissingInvoiceTables();
    convertDatabase(&feedback);
    completeInsurersAndPatientForms(&feedback);
    setupOcrbFont();
}

mainWindow *Startup::start(const QString &programPath)
{
    // The font configuration read by main's thread is complete before the first window.
    FontWarmUp::finish();
    setWhiteBase();
    locateProgramFolder(programPath);
    ensurePasswordFile();
    if (!login())
        return nullptr;
    StartupClock::step("login");

    // The connection test, the window and the upgrades each open the practice database for a
    // moment: one SQLite handle serves them all, so its schema is read once, on a thread of its
    // own while the splash screen is drawn.
    auto keptHandles = std::make_unique<PSQLiteDatabase::KeptHandles>();
    const QString databaseFile = connectionDatabaseFile();
    // Earlier versions created the database with patient data readable by everyone.
    if (!databaseFile.isEmpty())
        PSQLiteDatabase::restrictToOwner(databaseFile);
    keptHandles->openAhead(databaseFile);
    // The check reads the whole file: it runs beside the splash screen and the main window (or,
    // without a thread to be had, when its result is needed).
    std::future<PSQLiteDatabase::Check> integrity
        = std::async(std::launch::async | std::launch::deferred,
                     [databaseFile] { return databaseCheck(databaseFile); });

    SplashScreen *splash = showSplashScreen();
    StartupClock::step("splash");

    loadTranslationDictionaries();
    installQtTranslation();
    QApplication::setStyle(makeApplicationStyle());
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);

    applySqlEcho();

    QApplication::setOverrideCursor(Qt::WaitCursor);
    ConnectionTest test = testConnection(databaseFile, false);
    StartupClock::step("connection test");

    auto *window = new mainWindow;
    QCoreApplication::processEvents();
    StartupClock::step("main window");
    // A damaged or empty file is never upgraded in place: the upgrades would build a partial
    // database in an empty one and record it as converted.
    // Without db_con (a fresh install into which a database was copied) the windows open the
    // default file: it is checked all the same.
    PSQLiteDatabase::Check check = integrity.get();
    const bool checked = test == ConnectionTest::Succeeded
                         || (test == ConnectionTest::NotTested && !databaseFile.isEmpty());
    if (checked)
        check = retryWhileLocked(databaseFile, check);
    if (checked && check.finding == PSQLiteDatabase::Finding::Locked)
        test = ConnectionTest::Locked;
    else if (checked && !check.text.isEmpty())
        test = ConnectionTest::Damaged;
    const bool unsound = test == ConnectionTest::Damaged || test == ConnectionTest::Locked;
    const bool noDatabase = test == ConnectionTest::Unreadable;
    // From the warning about damage on, nothing of the program writes into the file (a form
    // opened on a missing table would create it there): the user restores it or connects another
    // one. A lock says nothing about the content and flags nothing: each later write and backup
    // tries again and names the lock while it lasts.
    if (unsound) {
        keptHandles.reset();
        PSQLiteDatabase::protectFile(databaseFile, check);
        setupOcrbFont();
    } else if (noDatabase) {
        setupOcrbFont();
    } else {
        runUpgrades(window);
    }
    keptHandles.reset();
    StartupClock::step("upgrades");
    // Only after the check, and only for a practice database that is there: a copy of a damaged
    // database, or a backup without the practice database (the question answered "Nein", a
    // failed connection), would take the place of a good backup. A locked one is armed: the
    // backup tries again and names the lock while it lasts.
    const bool practiceDatabaseThere = !databaseFile.isEmpty() && !window->databaseDeclined()
                                       && test != ConnectionTest::Failed;
    if (practiceDatabaseThere && test != ConnectionTest::Damaged)
        window->backupAuto();
    // The constructor may already have lifted the wait cursor for its question.
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    setApplicationMainWidget(window);
    window->show();

    QTimer::singleShot(3000, splash, &SplashScreen::finish);
    if (test == ConnectionTest::Succeeded && !check.notice.isEmpty()) {
        // Said once: the mark is gone with it.
        auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Test der Datenbankverbindung"),
                                    check.notice, QMessageBox::Ok, window);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    } else if (test == ConnectionTest::Succeeded) {
        auto *message = new MessageWindow(QStringLiteral(" Datenbankverbindung erfolgreich! "));
        message->setCaption(QStringLiteral("Test der Datenbankverbindung"));
        QApplication::beep();
        message->showCentered(1400, 0, -140);
    } else if (test == ConnectionTest::Unreadable) {
        auto *box = new QMessageBox(
            QMessageBox::Warning, QStringLiteral("Test der Datenbankverbindung"),
            QStringLiteral("Die Verbindungsdatei\n\n%1\n\nkann nicht gelesen werden. Es ist keine "
                           "Datenbank verbunden: die Standarddatei wird nicht geöffnet, da sie eine "
                           "andere als die eingestellte sein kann.\n\nBitte prüfen Sie die Datei "
                           "(Rechte, ein Ordner an ihrer Stelle) und starten Sie das Programm neu.")
                .arg(QDir::toNativeSeparators(programFolder() + QStringLiteral("db_con"))),
            QMessageBox::Ok, window);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    } else if (test == ConnectionTest::Damaged) {
        showDatabaseProblem(window, databaseFile, check);
    } else if (test == ConnectionTest::Locked) {
        auto *box = new QMessageBox(
            QMessageBox::Warning, QStringLiteral("Test der Datenbankverbindung"),
            QStringLiteral("Die Datenbankdatei\n\n%1\n\nist gesperrt: ein anderes Programm hält "
                           "die Datei.\n\nSie wurde nicht aktualisiert; solange die Sperre "
                           "besteht, wird sie nicht gesichert und nicht verändert. Schliessen Sie "
                           "das andere Programm und starten Sie dieses neu.")
                .arg(QDir::toNativeSeparators(databaseFile)),
            QMessageBox::Ok, window);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
    // The birthday reminder belongs to the settings module; it runs once that slot exists.
    if (window->metaObject()->indexOfSlot("alarmBirthdays()") >= 0)
        QTimer::singleShot(1000, window, SLOT(alarmBirthdays()));
    StartupClock::step("shown");
    return window;
}
