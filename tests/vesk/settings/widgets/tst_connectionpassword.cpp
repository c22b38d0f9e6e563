// The connection dialog with its test of the connection, and the password change over pwd,
// db_con and backauto, on temporary program folders.
#include "atomicwriter.h"
#include "connectiondialog.h"
#include "cryptfile.h"
#include "dialogalterpassword.h"
#include "mainsettings.h"
#include "messagewindow.h"
#include "pinputlines.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "settingsdialogdriver.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <cerrno>
#include <memory>
#include <unistd.h>

namespace {

const char kOldPassword[] = "Altes-Passwort";
const char kNewPassword[] = "Neues-Passwort";
const char kDbCon[] = "SQLite\nlocalhost\npraxis.db\nanna\nDb-Geheim\n3050";
const char kBackauto[] = "1\n02:30:00\nBackup-2024";

// Folder syncs that fail from the n-th on (only the n-th when `once`): the file renamed into
// place before the sync then holds the new content although its write reports a failure.
int g_folderSyncs = 0;
int g_failingSync = 0;
bool g_failOnce = true;
int failingFolderSync(int fd)
{
    ++g_folderSyncs;
    if (g_folderSyncs == g_failingSync || (!g_failOnce && g_folderSyncs > g_failingSync))
        return EIO;
    return ::fsync(fd) == 0 ? 0 : errno;
}

using SettingsDriver::answerQuestion;
using SettingsDriver::typeLine;

} // namespace

class ConnectionPasswordTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TempProgramFolder> m_folder;

    QString file(const char *name) const { return m_folder->file(QString::fromLatin1(name)); }

    // Types the password change into the dialog once it is open.
    static void typePasswordChange(bool thenCancel)
    {
        onNextModal<dialogAlterPassword>([thenCancel](dialogAlterPassword *d) {
            typeLine(d->oldEdit(), QString::fromLatin1(kOldPassword));
            typeLine(d->newEdit(), QString::fromLatin1(kNewPassword));
            typeLine(d->repeatEdit(), QString::fromLatin1(kNewPassword));
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
            if (thenCancel && d->isVisible()) {
                QCOMPARE(d->windowTitle(),
                         QStringLiteral("Passwort konnte nicht gespeichert werden!"));
                QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
            }
        });
    }

    void verifyOldPasswordStillWorks()
    {
        QVERIFY(checkPasswordHashFile(QString::fromLatin1(kOldPassword), file("pwd")));
        QVERIFY(!checkPasswordHashFile(QString::fromLatin1(kNewPassword), file("pwd")));
        QCOMPARE(readCryptFile(file("db_con"), QString::fromLatin1(kOldPassword)),
                 QString::fromLatin1(kDbCon));
        QCOMPARE(readCryptFile(file("backauto"), QString::fromLatin1(kOldPassword)),
                 QString::fromLatin1(kBackauto));
        QCOMPARE(loginPassword, QString::fromLatin1(kOldPassword));
        QVERIFY(!QFileInfo::exists(file("db_con.neu")) || QFileInfo(file("db_con.neu")).isDir());
        QVERIFY(!QFileInfo::exists(file("backauto.neu")));
    }

private slots:
    void init()
    {
        m_folder.reset(new TestSupport::TempProgramFolder);
        setProgramFolder(m_folder->path());
        loginPassword = QString::fromLatin1(kOldPassword);
        newPassword.clear();
        connectionSettings = ConnectionSettings();
    }

    void cleanup()
    {
        QFile::setPermissions(file("db_con"), QFile::ReadOwner | QFile::WriteOwner);
        m_folder.reset();
    }

    void driverChoiceFollowsProgramType()
    {
        connectionSettings.driver = QStringLiteral("QPSQL7");
        {
            ConnectionDialog d(nullptr);
            auto *combo = d.inputLines->findChild<QComboBox *>();
            QVERIFY(combo);
            QCOMPARE(combo->count(), 1);
            QCOMPARE(d.inputLines->text(0), QStringLiteral("SQLite"));
            QCOMPARE(d.inputLines->lineEdit(5)->echoMode(), QLineEdit::Password);
        }
        QVERIFY(m_folder->write(QStringLiteral("vesk.ini"), "[VESK_TYPE]\r\nVESK_DEFAULT=OFF\r\n"));
        ConnectionDialog d(nullptr);
        QCOMPARE(d.inputLines->findChild<QComboBox *>()->count(), 7);
        QCOMPARE(d.inputLines->text(0), QStringLiteral("PostgresSQL"));
    }

    // What the dialog stores, byte for byte in the decrypted db_con, and how the test ends.
    void storedConnection_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("notice");
        QTest::newRow("firebird") << "Firebird"
                                  << "3050"
                                  << " srv "
                                  << "QIBASE\nsrv\npraxis.db\nanna\npw\n3050"
                                  << " Datenbankverbindung nicht hergestellt! ";
        QTest::newRow("port not a number") << "ODBC"
                                           << "abc"
                                           << ""
                                           << "QODBC3\n\npraxis.db\nanna\npw\n0"
                                           << " Datenbankverbindung nicht hergestellt! ";
        QTest::newRow("sqlite") << "SQLite"
                                << ""
                                << ""
                                << "SQLite\n\npraxis.db\nanna\npw\n0"
                                << " Datenbankverbindung erfolgreich! ";
    }

    void storedConnection()
    {
        QFETCH(QString, driver);
        QFETCH(QString, port);
        QFETCH(QString, host);
        QFETCH(QString, stored);
        QFETCH(QString, notice);
        QVERIFY(m_folder->write(QStringLiteral("vesk.ini"), "[VESK_TYPE]\r\nVESK_DEFAULT=OFF\r\n"));
        QVERIFY(createPracticeDatabase(file("praxis.db")));

        ConnectionDialog d(nullptr);
        d.inputLines->setText(0, driver);
        typeLine(d.inputLines->lineEdit(1), host);
        typeLine(d.inputLines->lineEdit(2), port);
        typeLine(d.inputLines->lineEdit(3), QStringLiteral(" praxis.db"));
        typeLine(d.inputLines->lineEdit(4), QStringLiteral("anna "));
        typeLine(d.inputLines->lineEdit(5), QStringLiteral("pw"));
        MessageWindow::Recorder notices;
        ConnectionSetup::apply(d.entered(), nullptr);

        QCOMPARE(readCryptFile(file("db_con"), loginPassword), stored);
        QCOMPARE(notices.texts().value(notices.texts().size() - 1), notice);
        QCOMPARE(connectionSettings.databaseFile, QStringLiteral("praxis.db"));
    }

    void missingFileIsCreatedOnYes()
    {
        ConnectionSettings entered;
        entered.databaseFile = QStringLiteral("neu.db");
        MessageWindow::Recorder notices;
        answerQuestion(QStringLiteral("Ja"));
        QCOMPARE(ConnectionSetup::apply(entered, nullptr), ConnectionSetup::Outcome::Created);
        QVERIFY(QFile::exists(file("neu.db")));
        PSQLiteDatabase db(file("neu.db"));
        QVERIFY(db.open());
        QVERIFY(db.tableExists(QStringLiteral("r_vesk"))); // the upgrades ran on it
        db.close();
        QVERIFY(notices.texts().contains(
            QStringLiteral(" Neue Datenbankdatei angelegt. \n\n Verbindung erfolgreich! ")));
    }

    // A file that is no SQLite database, or one another program holds locked, is no connection:
    // no success notice, no upgrades run on it, the file is left as it was.
    void unreadableDatabaseFileIsNoConnection_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("locked");
        QTest::newRow("text file") << QByteArray("Name;Vorname\r\nMüller;Anna\r\n") << false;
        QTest::newRow("cut short") << QByteArray() << false; // the first 100 bytes of a database
        QTest::newRow("locked") << QByteArray() << true;
    }

    void unreadableDatabaseFileIsNoConnection()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, locked);
        const QString path = file("praxis 'alt'.db");
        if (content.isEmpty()) {
            QVERIFY(createPracticeDatabase(path));
            if (!locked) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::ReadOnly));
                content = f.read(100) + QByteArray(4000, '\x7f');
                f.close();
            }
        }
        if (!content.isEmpty())
            QVERIFY(m_folder->write(QStringLiteral("praxis 'alt'.db"), content));
        const QByteArray before = m_folder->read(QStringLiteral("praxis 'alt'.db"));
        PSQLiteDatabase holder(path);
        if (locked) {
            QVERIFY(holder.open());
            holder.exec(QStringLiteral("BEGIN EXCLUSIVE;"));
            QCOMPARE(holder.lastError(), QString());
        }

        ConnectionSettings entered;
        entered.databaseFile = QStringLiteral("praxis 'alt'.db");
        MessageWindow::Recorder notices;
        QCOMPARE(ConnectionSetup::apply(entered, nullptr), ConnectionSetup::Outcome::Failed);
        holder.close();
        QCOMPARE(notices.shown.size(), 1);
        QVERIFY(notices.texts().first().startsWith(
            QStringLiteral(" Datenbankverbindung nicht hergestellt! ")));
        QVERIFY(notices.texts().first().contains(QStringLiteral("keine lesbare SQLite-Datenbank")));
        QCOMPARE(m_folder->read(QStringLiteral("praxis 'alt'.db")), before);
        QCOMPARE(readCryptFile(file("db_con"), loginPassword),
                 QStringLiteral("SQLite\n\npraxis 'alt'.db\n\n\n0"));
    }

    // "Nein, abbrechen": nothing is created and the previous set is in force again, in memory
    // and in db_con, the driver included.
    void declinedFileRestoresThePreviousSet()
    {
        QVERIFY(m_folder->write(QStringLiteral("vesk.ini"), "[VESK_TYPE]\r\nVESK_DEFAULT=OFF\r\n"));
        connectionSettings.databaseFile = QStringLiteral("alt.db");
        connectionSettings.user = QStringLiteral("berta");
        ConnectionSettings entered;
        entered.databaseFile = QStringLiteral("fehlt.db");
        entered.host = QStringLiteral("anders");
        answerQuestion(QStringLiteral("Nein, abbrechen"));
        QCOMPARE(ConnectionSetup::apply(entered, nullptr), ConnectionSetup::Outcome::Declined);
        QVERIFY(!QFile::exists(file("fehlt.db")));
        QCOMPARE(connectionSettings.databaseFile, QStringLiteral("alt.db"));
        QCOMPARE(connectionSettings.host, QString());
        QCOMPARE(readCryptFile(file("db_con"), loginPassword),
                 QStringLiteral("SQLite\n\nalt.db\nberta\n\n0"));
    }

    // A db_con that cannot be written: the user is told and the old connection stays in force,
    // instead of new values that the next start would not find.
    void unwritableConnectionFileIsRefused()
    {
        QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("db_con")));
        connectionSettings.databaseFile = QStringLiteral("alt.db");
        ConnectionSettings entered;
        entered.databaseFile = QStringLiteral("neu.db");
        MessageWindow::Recorder notices;
        QCOMPARE(ConnectionSetup::apply(entered, nullptr), ConnectionSetup::Outcome::NotStored);
        QCOMPARE(connectionSettings.databaseFile, QStringLiteral("alt.db"));
        QVERIFY(!QFile::exists(file("neu.db")));
        QCOMPARE(notices.shown.size(), 1);
        QVERIFY(notices.texts().first().contains(QStringLiteral("db_con")));
    }

    // db_con lands, but its folder cannot be synced, and no sync works meanwhile: the old file
    // goes back, so the connection in use and the next start's stay the same, as the message says.
    void connectionFileWhoseFolderSyncFailsIsPutBack()
    {
        const QString old = QStringLiteral("SQLite\nlocalhost\npraxis.db\n\n\n0");
        QVERIFY(writeCryptFile(old, file("db_con"), loginPassword));
        connectionSettings.databaseFile = QStringLiteral("praxis.db");
        QVERIFY(createPracticeDatabase(file("uebung.db")));
        ConnectionSettings entered = connectionSettings;
        entered.databaseFile = QStringLiteral("uebung.db");
        g_folderSyncs = 0;
        g_failingSync = 1;
        g_failOnce = false;
        const Platform::FolderSync before = Platform::setFolderSync(failingFolderSync);
        MessageWindow::Recorder notices;
        const ConnectionSetup::Outcome outcome = ConnectionSetup::apply(entered, nullptr);
        Platform::setFolderSync(before);
        QCOMPARE(outcome, ConnectionSetup::Outcome::NotStored);
        QCOMPARE(connectionSettings.databaseFile, QStringLiteral("praxis.db"));
        QCOMPARE(readCryptFile(file("db_con"), loginPassword), old);
        QVERIFY(notices.texts().value(0).contains(QStringLiteral("nicht geändert")));
    }

    void passwordChangeSwitchesAllThree()
    {
        QVERIFY(writePasswordHashFile(QString::fromLatin1(kOldPassword), file("pwd")));
        QVERIFY(writeCryptFile(QString::fromLatin1(kDbCon), file("db_con"), loginPassword));
        QVERIFY(writeCryptFile(QString::fromLatin1(kBackauto), file("backauto"), loginPassword));
        connectionSettings.databaseFile = QStringLiteral("hier.db");
        const ConnectionSettings inUse = connectionSettings;
        MessageWindow::Recorder notices;
        typePasswordChange(false);
        QVERIFY(runPasswordChange(nullptr));

        QVERIFY(checkPasswordHashFile(QString::fromLatin1(kNewPassword), file("pwd")));
        QVERIFY(!checkPasswordHashFile(QString::fromLatin1(kOldPassword), file("pwd")));
        for (const char *name : {"db_con", "backauto"}) {
            const QString expected = QString::fromLatin1(name[0] == 'd' ? kDbCon : kBackauto);
            QCOMPARE(readCryptFile(file(name), QString::fromLatin1(kNewPassword)), expected);
            QVERIFY(readCryptFile(file(name), QString::fromLatin1(kOldPassword)) != expected);
            QCOMPARE(QFileInfo(file(name)).permissions() & 0x0077, QFile::Permissions());
        }
        QCOMPARE(loginPassword, QString::fromLatin1(kNewPassword));
        QVERIFY(newPassword.isEmpty());
        // db_con keeps its own text for the next start; the running program its connection.
        QCOMPARE(connectionSettings.databaseFile, inUse.databaseFile);
        QCOMPARE(connectionSettings.port, inUse.port);
        QCOMPARE(connectionSettings.user, inUse.user);
        QCOMPARE(notices.texts(), QStringList{QStringLiteral(" Passwort geändert! ")});
        QVERIFY(!QFile::exists(file("db_con.neu")));
    }

    // New passwords at the edges: umlauts and exactly 8 characters work for pwd, db_con and
    // backauto alike (and "?" in their place does not); a character outside Latin-1 is refused,
    // since it would count as "?" in the key and the digest.
    void newPasswordCharacters_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("taken");
        QTest::newRow("umlauts, 8 characters") << QStringLiteral("Grüezi12") << true;
        QTest::newRow("euro sign") << QStringLiteral("Preis-€-100") << false;
        QTest::newRow("cyrillic") << QStringLiteral("Пароль-2024") << false;
    }

    void newPasswordCharacters()
    {
        QFETCH(QString, password);
        QFETCH(bool, taken);
        QVERIFY(writePasswordHashFile(QString::fromLatin1(kOldPassword), file("pwd")));
        QVERIFY(writeCryptFile(QString::fromLatin1(kDbCon), file("db_con"), loginPassword));
        QVERIFY(writeCryptFile(QString::fromLatin1(kBackauto), file("backauto"), loginPassword));
        QString refusal;
        onNextModal<dialogAlterPassword>([&](dialogAlterPassword *d) {
            typeLine(d->oldEdit(), QString::fromLatin1(kOldPassword));
            // Key clicks carry ASCII only; the text is what a keyboard with umlauts gives.
            d->newEdit()->setText(password);
            d->repeatEdit()->setText(password);
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
            if (d->isVisible()) {
                refusal = d->windowTitle();
                QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
            }
        });
        MessageWindow::Recorder notices;
        QCOMPARE(runPasswordChange(nullptr), taken);
        if (!taken) {
            QVERIFY2(refusal.contains(QStringLiteral("nicht erlaubt")), qPrintable(refusal));
            verifyOldPasswordStillWorks();
            return;
        }
        QString question = password;
        question[2] = QLatin1Char('?');
        QVERIFY(checkPasswordHashFile(password, file("pwd")));
        QVERIFY(!checkPasswordHashFile(question, file("pwd")));
        QCOMPARE(readCryptFile(file("db_con"), password), QString::fromLatin1(kDbCon));
        QCOMPARE(readCryptFile(file("backauto"), password), QString::fromLatin1(kBackauto));
        QVERIFY(readCryptFile(file("db_con"), question) != QString::fromLatin1(kDbCon));
        QCOMPARE(loginPassword, password);
    }

    // Without db_con, the change writes it from the settings in use: a change cut off after the
    // password file is settled at the next start by db_con.neu, and without it backauto.neu was
    // thrown away, leaving backauto under a password nobody can log in with any more.
    void missingConnectionFileIsWrittenToo()
    {
        QVERIFY(writePasswordHashFile(QString::fromLatin1(kOldPassword), file("pwd")));
        QVERIFY(writeCryptFile(QString::fromLatin1(kBackauto), file("backauto"), loginPassword));
        connectionSettings.databaseFile = QStringLiteral("praxis.db");
        connectionSettings.port = 3050;
        MessageWindow::Recorder notices;
        typePasswordChange(false);
        QVERIFY(runPasswordChange(nullptr));
        const QString newPassword = QString::fromLatin1(kNewPassword);
        QCOMPARE(readCryptFile(file("db_con"), newPassword),
                 QStringLiteral("SQLite\n\npraxis.db\n\n\n3050"));
        QCOMPARE(readCryptFile(file("backauto"), newPassword), QString::fromLatin1(kBackauto));

        // The state a cut-off change now leaves: settled in favour of the new password.
        QVERIFY(writeCryptFile(QString::fromLatin1(kBackauto), file("backauto"),
                       QString::fromLatin1(kOldPassword)));
        QVERIFY(writeCryptFile(QString::fromLatin1(kBackauto), file("backauto.neu"), newPassword));
        QVERIFY(QFile::rename(file("db_con"), file("db_con.neu")));
        QVERIFY(MainSettings::readConnectionFile());
        QCOMPARE(readCryptFile(file("backauto"), newPassword), QString::fromLatin1(kBackauto));
    }

    // A change that cannot be completed leaves the old password working for the login, db_con
    // and backauto alike.
    void interruptedChangeKeepsTheOldPassword_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("temporary file cannot be written") << "db_con.neu";
        QTest::newRow("db_con write-protected") << "db_con";
        QTest::newRow("password file write-protected") << "pwd";
        // Opened, but reading fails (EIO, as a failing disk gives): a link to this process's
        // memory image, whose first page is never mapped.
        QTest::newRow("backauto read error") << "backauto:EIO";
        QTest::newRow("db_con read error") << "db_con:EIO";
        // The password file lands, but its folder cannot be synced (the third sync, after the two
        // temporary files); from then on every sync failing, the old files go back all the same.
        QTest::newRow("password file's folder sync fails") << "pwd:sync";
        QTest::newRow("every folder sync fails from the password file on") << "pwd:syncs";
    }

    void interruptedChangeKeepsTheOldPassword()
    {
        QFETCH(QString, obstacle);
        QVERIFY(writePasswordHashFile(QString::fromLatin1(kOldPassword), file("pwd")));
        QVERIFY(writeCryptFile(QString::fromLatin1(kDbCon), file("db_con"), loginPassword));
        QVERIFY(writeCryptFile(QString::fromLatin1(kBackauto), file("backauto"), loginPassword));
        const bool readError = obstacle.endsWith(QLatin1String(":EIO"));
        obstacle.remove(QStringLiteral(":EIO"));
        const bool syncError = obstacle.contains(QLatin1String(":sync"));
        g_folderSyncs = 0;
        g_failingSync = 3;
        g_failOnce = obstacle.endsWith(QLatin1String(":sync"));
        obstacle = obstacle.section(QLatin1Char(':'), 0, 0);
        const QString unreadable = m_folder->file(obstacle);
        Platform::FolderSync before = nullptr;
        if (syncError) {
            before = Platform::setFolderSync(failingFolderSync);
        } else if (readError) {
            QVERIFY(QFile::remove(unreadable));
            QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), unreadable));
            QFile probe(unreadable);
            QVERIFY(probe.open(QIODevice::ReadOnly));
            probe.readAll();
            QCOMPARE(probe.error(), QFileDevice::ReadError);
        } else if (obstacle.endsWith(QLatin1String(".neu"))) {
            QVERIFY(QDir(m_folder->path()).mkdir(obstacle));
        } else {
            QVERIFY(QFile::setPermissions(unreadable, QFile::ReadOwner));
        }

        MessageWindow::Recorder notices;
        typePasswordChange(true);
        QVERIFY(!runPasswordChange(nullptr));
        if (syncError)
            Platform::setFolderSync(before);
        QFile::setPermissions(file("pwd"), QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(notices.shown.size(), 1);
        QVERIFY(notices.texts().first().startsWith(QStringLiteral(" Passwort nicht geändert! ")));
        // The refusal names the file in the way.
        QVERIFY2(notices.texts().first().contains(QDir::toNativeSeparators(unreadable)),
                 qPrintable(notices.texts().first()));
        if (readError) {
            // Nothing was written over the unreadable file; the others stay under the old password.
            QCOMPARE(QFileInfo(unreadable).symLinkTarget(), QStringLiteral("/proc/self/mem"));
            QVERIFY(QFile::remove(unreadable));
            QVERIFY(writeCryptFile(QString::fromLatin1(obstacle == QLatin1String("db_con") ? kDbCon
                                                                                          : kBackauto),
                                   unreadable, loginPassword));
        }
        verifyOldPasswordStillWorks();
    }

    // The program ended in the middle of a change: the next start completes it when the password
    // file already holds the new password, and withdraws it otherwise.
    void cutOffChangeIsSettledAtTheNextStart_data()
    {
        QTest::addColumn<bool>("pwdWritten");
        QTest::newRow("after the password file") << true;
        QTest::newRow("before the password file") << false;
    }

    void cutOffChangeIsSettledAtTheNextStart()
    {
        QFETCH(bool, pwdWritten);
        const QString oldPassword = QString::fromLatin1(kOldPassword);
        const QString newPassword = QString::fromLatin1(kNewPassword);
        QVERIFY(writePasswordHashFile(pwdWritten ? newPassword : oldPassword, file("pwd")));
        QVERIFY(writeCryptFile(QString::fromLatin1(kDbCon), file("db_con"), oldPassword));
        QVERIFY(writeCryptFile(QString::fromLatin1(kBackauto), file("backauto"), oldPassword));
        QVERIFY(writeCryptFile(QString::fromLatin1(kDbCon), file("db_con.neu"), newPassword));
        QVERIFY(writeCryptFile(QString::fromLatin1(kBackauto), file("backauto.neu"), newPassword));

        loginPassword = pwdWritten ? newPassword : oldPassword;
        QVERIFY(MainSettings::readConnectionFile());
        QCOMPARE(connectionSettings.port, 3050);
        QCOMPARE(readCryptFile(file("db_con"), loginPassword), QString::fromLatin1(kDbCon));
        QCOMPARE(readCryptFile(file("backauto"), loginPassword), QString::fromLatin1(kBackauto));
        QVERIFY(!QFile::exists(file("db_con.neu")));
        QVERIFY(!QFile::exists(file("backauto.neu")));
    }
};

VESK_TEST(ConnectionPasswordTest)
#include "tst_connectionpassword.moc"
