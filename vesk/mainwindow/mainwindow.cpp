// mainWindow: construction, the state it keeps, the busy note of the status line.
#include "mainwindow.h"

#include "backuprules.h"
#include "databasesnapshot.h"
#include "foldercontainer.h"
#include "inputcolors.h"
#include "invoicesettings.h"
#include "listcolors.h"
#include "mainsettings.h"
#include "sharedsettingsfiles.h"
#include "workstationroles.h"
#include "menubuilder.h"
#include "messagewindow.h"
#include "pdatalist.h"
#include "piconfactory.h"
#include "pinifile.h"
#include "pinputlines.h"
#include "platformnames.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "pworkspace.h"
#include "settingsave.h"
#include "settingsmigration.h"
#include "startupclock.h"
#include "updatepackage.h"

#include <QApplication>
#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaObject>
#include <QMovie>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

mainWindow *mainWindowInstance = nullptr;

namespace {

QString databasePart()
{
    if (connectionSettings.databaseFile.trimmed().isEmpty())
        return QStringLiteral("Keine Datenbankverbindung.");
    return QStringLiteral("Datenbankdatei: ") + connectionSettings.databaseFile + QStringLiteral(" (")
           + connectionSettings.driver + QLatin1Char(')');
}

QString namePart()
{
    if (!getVESK_Type(QStringLiteral("TAGESKLINIK")).isEmpty())
        return QStringLiteral("   * * *   Tagesklinik der Praxis   * * *");
    // Opening a missing file would create it empty and so hide it from the question that follows
    // about a missing database file; a missing file has no therapist to name anyway.
    if (!connectionSettings.databaseFile.isEmpty() && connectionSettings.driver == QLatin1String("SQLite")
        && !QFileInfo::exists(programFolder() + connectionSettings.databaseFile))
        return QString();
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return QString();
    const QString number = therapistSetting(QStringLiteral("chefNrLe"), QStringLiteral("1"));
    QString name;
    if (db.exec(QStringLiteral("SELECT vorname,name FROM therapeuten_1_vesk WHERE nr = ?;"),
                {number}) > 0) {
        const QStringList row = db.rows().value(0);
        name = row.value(0) + QLatin1Char(' ') + row.value(1);
    }
    db.close();
    return name.size() > 4 ? QStringLiteral(" -- Leistungserbringer: ") + name : QString();
}

} // namespace

void mainWindow::rebuildCaption()
{
    setWindowTitle(QStringLiteral(" V E S K  Version ") + versionString
                   + QStringLiteral(" für Linux   ") + databasePart() + namePart()
                   + QStringLiteral(". "));
}

mainWindow::mainWindow()
    : QMainWindow(nullptr)
{
    // Old settings files move into vesk.ini before anything is read from it.
    setObjectName(QStringLiteral("mainWindow"));
    const QStringList migrationProblems = SettingsMigration::run();
    if (!migrationProblems.isEmpty())
        MessageWindow::notice(SettingsMigration::notice(migrationProblems), 10000,
                              QStringLiteral("Einstellungen"));

    // Read again for the Tarmed lists at the end; it sees the file as it is now.
    PIniFile ini(veskIniPath());

    // Logo on invoices
    if (ini.isLoaded()) {
        ini.setGroup(QStringLiteral("Rechnung"));
        m_logoOn = MainSettings::logoFlagFromValue(ini.readEntry(QStringLiteral("Logo")));
    }

    QPalette pal = QApplication::palette();
    pal.setColor(QPalette::Base, QColor(255, 255, 255));
    setPalette(pal);
    QDir::setCurrent(programFolder());

    // A restore or program update that was stopped half-way (the program killed) is finished or
    // taken back before anything else reads the files; the user is told afterwards.
    Container::setRestoreRegistry(programFolder() + QStringLiteral(".vesk-restore-pending"));
    // The unencrypted copies of the databases that a backup packs stay on this disk, in a folder
    // of their own; what a killed backup left there goes now.
    Container::DatabaseSnapshot::setSnapshotFolder(programFolder()
                                                   + QStringLiteral(".vesk-snapshots"));
    Container::DatabaseSnapshot::removeLeftovers();
    // "Ueberschreiben" deletes only the backups that this program folder wrote.
    Backup::setOwnBackupsList(programFolder() + QStringLiteral(".vesk-backups"));
    QStringList interrupted = Container::recoverInterruptedRestores();
    const QString interruptedUpdate = UpdatePackage::recoverInterrupted(programFolder());
    if (!interruptedUpdate.isEmpty())
        interrupted << interruptedUpdate;
    if (!interrupted.isEmpty())
        QTimer::singleShot(0, this, [this, interrupted] {
            QMessageBox::information(this, QStringLiteral("Unterbrochene Arbeit"),
                                     interrupted.join(QStringLiteral("\n\n")));
        });

    // The program update leaves the replaced program under the old name.
    const QString oldProgram = programFolder() + Platform::exe(QStringLiteral("veskOld00.exe"));
    if (QFile::exists(oldProgram) && QFile::exists(programFolder() + Platform::exe(QStringLiteral("vesk.exe"))))
        QFile::remove(oldProgram);

    // Office programs, list font, list and form colours
    MainSettings::readOfficePaths();
    PDataList::setOfficePaths(wordPath, excelPath);
    PInputLines::wordPath() = wordPath;
    PInputLines::excelPath() = excelPath;
    MainSettings::readListFont(QApplication::font());
    listColors() = standardListColors();
    loadListColors(listColorFileName());
    copyListColorsToTrees();
    inputColors() = InputColors::defaults();
    loadInputColors(veskIniPath());

    mainWindowInstance = this;
    setWindowIcon(QIcon(PIconFactory(QStringLiteral("vesk"))));
    buildStatusLine();

    // Connection, billing values, payment slip, invoice titles, bank
    MainSettings::readConnectionFile();
    MainSettings::readBillingValues();
    MainSettings::readSlipLayout();
    MainSettings::readInvoiceTitles();
    MainSettings::readBankAccount();
    // Read again at use when another workstation saves them meanwhile.
    MainSettings::watchSharedFiles();
    // The biller, provider and payee of this workstation, whatever another one chooses later.
    WorkstationRoles::pin();
    statusBar()->showMessage(QStringLiteral("Bereit"));
    StartupClock::step("window: settings");

    rebuildCaption();

    // Size before placing, and the menu language
    setGeometry(50, 50, 750, 550);
    QString language = QStringLiteral("deutsch");
    {
        PIniFile menus(veskIniPath());
        if (menus.isLoaded()) {
            menus.setGroup(QStringLiteral("Menus"));
            language = menus.readEntry(QStringLiteral("Sprache"), language);
            menus.writeEntry(QStringLiteral("Sprache beim Start"), language);
            saveSettingOrTell(menus);
        }
    }
    menuLanguage = language;
    StartupClock::step("window: title");

    // Menus, tool bars and the status-line menu box under the switches
    MenuSwitches switches = MenuSwitches::programTypes();
    MainSettings::readModuleSwitches(&switches.validatorMarked, &switches.birthdayMarked);
    switches.reportingOn = reportingOn;
    switches.reductionFactorOn = reductionFactorOn;
    switches.rfeCodesOn = rfeCodesOn;
    switches.medicamentEanOn = medicamentEanOn;
    switches.labSupplementOn = labSupplementOn;
    switches.language = language;
    m_menus = MenuBuilder(this, switches).build(m_busyBox->sizeHint().width());
    StartupClock::step("window: menus");

    m_workspace = new PWorkspace(this);
    m_workspace->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_workspace->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_workspace->setPopupMenu(m_menus->allMenus());
    setCentralWidget(m_workspace);
    connect(m_workspace, &PWorkspace::windowActivated, this, &mainWindow::listWindowsInMenu);
    connect(m_workspace, &PWorkspace::clicked, this, &mainWindow::startFuncWorkspaceButtons);
    connect(menuBar(), &QMenuBar::triggered, m_workspace, &PWorkspace::hideText);

    StartupClock::step("window: workspace");
    placeOnScreen();
    StartupClock::step("window: placed");

    MainSettings::readTarmedSettings(ini, QDate::currentDate());

    // Without a database file the rest of the start-up would only fail; the connection dialog
    // comes instead.
    if (!askForMissingDatabase())
        return;

    MainSettings::setTarmedListFiles();
    const MainSettings::ChoiceMarks marks = MainSettings::readChoiceMarks();
    m_menus->setChoiceMarks(marks.billDateManual, marks.billNumberManual, marks.tariffDateKept);
    readToolbarSettings();

    // The automatic backup is armed by the start-up once the database has been checked.
    armServerMessages();
}

mainWindow::~mainWindow()
{
    if (mainWindowInstance == this) {
        mainWindowInstance = nullptr;
        WorkstationRoles::unpin();
        settingsRefresh = nullptr;
    }
}

QSize mainWindow::gifScreenSize(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QSize();
    const QByteArray head = f.read(10);
    if (head.size() < 10 || !(head.startsWith("GIF87a") || head.startsWith("GIF89a")))
        return QSize();
    const auto *b = reinterpret_cast<const uchar *>(head.constData());
    const int width = b[6] | (b[7] << 8);
    const int height = b[8] | (b[9] << 8);
    return width > 0 && height > 0 ? QSize(width, height) : QSize();
}

void mainWindow::buildStatusLine()
{
    const QString file = programFolder() + QStringLiteral("work.gif");
    m_animation = new QMovie(this);
    m_animation->setFileName(file);
    // Named, so that only the GIF reader is loaded: otherwise every image format plugin is asked
    // whether it knows the file.
    m_animation->setFormat("gif");
    m_animation->setSpeed(60);
    m_busyBox = new QWidget(this);
    auto *layout = new QHBoxLayout(m_busyBox);
    layout->setContentsMargins(0, 0, 0, 0);
    m_animationLabel = new QLabel(m_busyBox);
    m_busyLabel = new QLabel(m_busyBox);
    m_busyLabel->setTextFormat(Qt::RichText);
    layout->addWidget(m_animationLabel);
    layout->addWidget(m_busyLabel);
    statusBar()->addPermanentWidget(m_busyBox, 0);
    // The busy box stays hidden until the first busy message, so the movie is read only then
    // (reading it loads the image plugins). Until then a blank picture of the movie's size gives
    // the label the size the movie gives it; a missing picture shows nothing either way. A file
    // that does not read as a GIF is left to the movie at once.
    const QSize frame = gifScreenSize(file);
    if (frame.isValid()) {
        QPixmap blank(frame);
        blank.fill(Qt::transparent);
        m_animationLabel->setPixmap(blank);
    } else if (QFileInfo::exists(file)) {
        showAnimation();
    }
    m_busyBox->hide();
}

void mainWindow::showAnimation()
{
    if (m_animationShown)
        return;
    m_animationShown = true;
    m_animationLabel->setMovie(m_animation);
    m_animation->start();
    m_animation->setPaused(true);
}

void mainWindow::placeOnScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect geometry = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    qDebug().noquote() << "Screen width: " << geometry.width();
    qDebug().noquote() << "Screen height:" << geometry.height();
    resize(MainSettings::mainWindowSize(geometry.size()));
    QRect frame = frameGeometry();
    frame.moveCenter(geometry.center());
    move(frame.topLeft() - QPoint(0, 50));
    show();
    QCoreApplication::processEvents();
}

bool mainWindow::askForMissingDatabase()
{
    // An empty file name names the program folder itself, which exists: no question then.
    const QString file = programFolder() + connectionSettings.databaseFile;
    if (QFileInfo::exists(file))
        return true;
    if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor)
        QApplication::restoreOverrideCursor();

    QMessageBox box(QMessageBox::Warning, QStringLiteral("Frage:"),
                    QStringLiteral("Die Datenbankdatei\n\n") + file
                        + QStringLiteral("\n\nexistiert nicht!\n\nSoll sie neu angelegt werden?"));
    QPushButton *yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();

    if (box.clickedButton() == no) {
        connectionSettings.databaseFile.clear();
        m_databaseDeclined = true;
        invokeIfPresent("optionConnectDB()", 100);
        return false;
    }
    PSQLiteDatabase db(file);
    if (db.open()) {
        db.close();
        // The new file gets the practice tables at once, so the upgrades and windows that follow
        // find a complete database instead of an empty file.
        createPracticeDatabase(file);
        auto *message = new MessageWindow(QStringLiteral(" Neue Datenbankdatei angelegt. "));
        message->setCaption(QStringLiteral("Test"));
        message->showCentered(2500);
    }
    return true;
}

void mainWindow::armServerMessages()
{
    if (!MainSettings::serverMessagesDue(QDate::currentDate()))
        return;
    m_serverMessageNote.clear();
    invokeIfPresent("showServerMessages()", 3000);
    invokeIfPresent("showServerInfoMessages()", 13000);
    invokeIfPresent("showServerInfoUserMessages()", 23000);
    invokeIfPresent("showServerMediDataMessages()", 33000);
}

bool mainWindow::invokeIfPresent(const char *slotName, int ms)
{
    const QByteArray signature = QMetaObject::normalizedSignature(slotName);
    const int index = metaObject()->indexOfSlot(signature.constData());
    if (index < 0)
        return false;
    const QByteArray name = signature.left(signature.indexOf('('));
    if (ms < 0) {
        QMetaObject::invokeMethod(this, name.constData());
    } else {
        QTimer::singleShot(ms, this, [this, name] { QMetaObject::invokeMethod(this, name.constData()); });
    }
    return true;
}

void mainWindow::showBusyMessage(const QString &text, bool animate)
{
    if (text.isEmpty()) {
        m_busyLabel->clear();
        m_animationLabel->hide();
        // A movie not read yet is at its first frame anyway.
        if (m_animationShown) {
            m_animation->stop();
            m_animation->start();
            m_animation->setPaused(true);
        }
        return;
    }
    showAnimation();
    m_busyBox->show();
    m_busyLabel->setText(QStringLiteral("<nobr><font color=#CC5555><b>&nbsp;") + text
                         + QStringLiteral("&nbsp;</b></font>"));
    m_animation->stop();
    m_animation->start();
    if (!animate)
        m_animation->setPaused(true);
    m_animationLabel->show();
}

void mainWindow::clearBusyMessage()
{
    statusBar()->showMessage(QStringLiteral("Bereit"));
    showBusyMessage(QString(), false);
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

#include "moc_mainwindow.cpp"
