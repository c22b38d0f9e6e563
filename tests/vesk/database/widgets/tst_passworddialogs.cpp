// The password dialogs of backups and containers, the password change and the re-encryption of
// db_con and backauto that completes it.
#include "cryptfile.h"
#include "dialogalterpassword.h"
#include "dialogbackup.h"
#include "dialogcontrolpassword.h"
#include "dialogonlypassword.h"
#include "loginpassword.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QtTest>
#include <memory>

namespace {

// Fills the password dialogs through key clicks, confirms or leaves them, and compares captions,
// results and the globals in which they hand on their values. The helper clears an edit before
// typing, so a test can reuse one dialog for several attempts. init() gives each test and data row
// a new program folder with a known login password and empties those globals, so a value found
// later comes from the dialog under test. The last test needs no dialog: it turns connection text
// into settings and back.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->clear();
    QTest::keyClicks(edit, text);
}

// Six values, one per line, with the host second and the port last. There is no line break at the
// end, because connectionText() expects the text back character for character.
const char kConnection[] = "SQLite\nlocalhost\npraxis_mueller.db\nanna\nDb-Geheim\n3050";

} // namespace

class PasswordDialogsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TempProgramFolder> m_folder;
    // Path of the hash file in the current m_folder. The password change both checks the old
    // password against it and writes the new one to it.
    QString m_pwd;

private slots:
    // QtTest calls this once, before the first init(). The environment variable then stays set for
    // the whole process, so the tests with the default password can rely on it.
    void initTestCase()
    {
        // The installation's default login password, as platform.ini provides it.
        qputenv("VESK_DEFAULT_PASSWORD", "tramolix");
    }

    void init()
    {
        m_folder = std::make_unique<TestSupport::TempProgramFolder>();
        // Points the program's global folder at the temporary one, so code that looks files up
        // there does not reach a real installation.
        setProgramFolder(m_folder->path());
        m_pwd = m_folder->file(QStringLiteral("pwd"));
        QVERIFY(writePasswordHashFile(QStringLiteral("Altes-Passwort"), m_pwd));
        // The three passwords are the dialogs' outputs. They start empty because the refusal tests
        // take an empty string as proof that nothing was handed on.
        acceptedPassword.clear();
        confirmedPassword.clear();
        newPassword.clear();
        backupSwitch = false;
        backupTime = QTime(0, 0, 0);
        // Would otherwise add up over the data rows: alterRefused() expects exactly 1 after a
        // counted failure.
        alterPasswordFailureCount = 0;
        loginPassword = QStringLiteral("Altes-Passwort");
        connectionSettings = ConnectionSettings();
    }

    void onlyPassword()
    {
        dialogOnlyPassword d(nullptr);
        d.setWindowTitle(QStringLiteral("Passwort der Backup-Datei eingeben:"));
        d.show();
        QCOMPARE(d.passwordEdit()->maxLength(), 32);

        // Eleven characters are typed but only 7 remain without the blanks, so the length is
        // judged after trimming.
        typeInto(d.passwordEdit(), QStringLiteral("  1234567  "));
        QTest::keyClick(d.passwordEdit(), Qt::Key_Return);
        QCOMPARE(d.windowTitle(), QStringLiteral("Passwort zu kurz!"));
        QVERIFY(d.isVisible());
        // The next key brings back the caption the caller gave.
        QTest::keyClick(d.passwordEdit(), Qt::Key_Backspace);
        QCOMPARE(d.windowTitle(), QStringLiteral("Passwort der Backup-Datei eingeben:"));

        // The lower limit: 8 characters remain after trimming, which is just enough. The value
        // handed on below has no blanks either.
        typeInto(d.passwordEdit(), QStringLiteral("  12345678 "));
        // Qt reports the keypad's Enter as a key of its own, apart from Return; both have to
        // confirm.
        QTest::keyClick(d.passwordEdit(), Qt::Key_Enter);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(acceptedPassword, QStringLiteral("12345678"));
    }

    void onlyPasswordEscape()
    {
        dialogOnlyPassword d(nullptr);
        d.show();
        // Long enough to be accepted, so the empty acceptedPassword below is due to Escape and not
        // to a refusal.
        typeInto(d.passwordEdit(), QStringLiteral("genug lang"));
        QTest::keyClick(d.passwordEdit(), Qt::Key_Escape);
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(acceptedPassword.isEmpty());
    }

    // Two rows show that blanks are trimmed before the length check and before the comparison: "
    // 1234567 " counts as 7 characters, and " Backup-2024" equals "Backup-2024  ". An empty
    // repetition is reported as a difference, not as too short.
    void controlPassword_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("caption"); // empty: accepted
        QTest::newRow("short") << "kurz" << "kurz" << "Passwort zu kurz!";
        QTest::newRow("7 between blanks") << " 1234567 " << " 1234567 " << "Passwort zu kurz!";
        QTest::newRow("different") << "Backup-2024" << "Backup-2025"
                                   << "Neue Passwörter nicht identisch!";
        QTest::newRow("second empty") << "Backup-2024" << "" << "Neue Passwörter nicht identisch!";
        QTest::newRow("equal") << "Backup-2024" << "Backup-2024" << "";
        QTest::newRow("equal but for blanks") << " Backup-2024" << "Backup-2024  " << "";
    }

    void controlPassword()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, caption);
        dialogControlPassword d(nullptr);
        d.extensionArea()->setFixedHeight(0);
        d.show();
        typeInto(d.passwordEdit(), first);
        QTest::keyClick(d.passwordEdit(), Qt::Key_Return); // moves on to the repetition
        // Holds for the rows with a short first password too, so Return in the first edit does not
        // check the length; that waits until the repetition is confirmed.
        QCOMPARE(d.focusWidget(), d.repeatEdit());
        typeInto(d.repeatEdit(), second);
        QTest::keyClick(d.repeatEdit(), Qt::Key_Return);

        if (caption.isEmpty()) {
            QCOMPARE(d.result(), int(QDialog::Accepted));
            // One literal serves both accepted rows, since the password is stored without its
            // blanks.
            QCOMPARE(confirmedPassword, QStringLiteral("Backup-2024"));
        } else {
            QVERIFY(d.isVisible());
            QCOMPARE(d.windowTitle(), caption);
            QVERIFY(confirmedPassword.isEmpty());
        }
    }

    void backupDialog()
    {
        dialogBackup d(nullptr);
        QCOMPARE(d.windowTitle(), QStringLiteral("Tägliches Backup"));
        QCOMPARE(d.timeEdit()->time(), QTime(0, 0, 0));
        d.setAutoBackup(true);
        d.setBackupTime(QTime(18, 30, 0));
        d.show();

        // A refused password leaves the backup values alone.
        d.setPassword(QStringLiteral("kurz"));
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
        QCOMPARE(d.windowTitle(), QStringLiteral("Passwort zu kurz!"));
        // Switch and time were already set in the dialog, so their old values here show that they
        // are copied to the globals on acceptance and not while editing.
        QVERIFY(!backupSwitch);
        QCOMPARE(backupTime, QTime(0, 0, 0));

        d.setPassword(QStringLiteral("Backup-2024"));
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(backupSwitch);
        QCOMPARE(backupTime, QTime(18, 30, 0));
        QCOMPARE(confirmedPassword, QStringLiteral("Backup-2024"));
    }

    // The column "counted" separates two kinds of refusal. A wrong old password may be guessing
    // and raises the failure count; a new password that is too short or repeated differently does
    // not, as the old one was right. An old password that is too short gets its own caption but
    // still counts.
    void alterRefused_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("repeatText");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("counted");
        QTest::newRow("old too short") << "Altes" << "Neues-Passwort" << "Neues-Passwort"
                                       << "Falsches Passwort!" << true;
        QTest::newRow("old wrong") << "Anderes-Passwort" << "Neues-Passwort" << "Neues-Passwort"
                                   << "Falsches altes Passwort!" << true;
        QTest::newRow("old in other letter case") << "altes-passwort" << "Neues-Passwort"
                                                  << "Neues-Passwort"
                                                  << "Falsches altes Passwort!" << true;
        // The default password is no master key: it only counts while pwd holds it.
        QTest::newRow("default password while another is set")
            << "TRAMOLIX" << "Neues-Passwort" << "Neues-Passwort" << "Falsches altes Passwort!"
            << true;
        QTest::newRow("new too short") << "Altes-Passwort" << " 1234567 " << " 1234567 "
                                       << "Neues Passwort zu kurz!" << false;
        QTest::newRow("repetition differs") << "Altes-Passwort" << "Neues-Passwort"
                                            << "Neues-Passwort2"
                                            << "Neue Passwörter nicht identisch!" << false;
    }

    void alterRefused()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QString, repeatText);
        QFETCH(QString, caption);
        QFETCH(bool, counted);
        // Kept as raw bytes: a refused change must leave the file exactly as it was, which
        // checking the old password alone would not show.
        const QByteArray pwdBefore = m_folder->read(QStringLiteral("pwd"));
        dialogAlterPassword d(nullptr, m_pwd);
        d.show();
        typeInto(d.oldEdit(), oldText);
        typeInto(d.newEdit(), newText);
        typeInto(d.repeatEdit(), repeatText);
        // Return in the last edit submits the whole form, as the OK button does in other tests.
        QTest::keyClick(d.repeatEdit(), Qt::Key_Return);

        QVERIFY(d.isVisible());
        QCOMPARE(d.windowTitle(), caption);
        QCOMPARE(alterPasswordFailureCount, counted ? 1 : 0);
        QCOMPARE(m_folder->read(QStringLiteral("pwd")), pwdBefore);
        QVERIFY(newPassword.isEmpty());
    }

    void alterAcceptsDefaultInAnyLetterCase()
    {
        // Replaces the hash from init() with that of the default password. In this state the
        // default is accepted in any letter case, while alterRefused_data() shows that an ordinary
        // old password must match exactly.
        QVERIFY(writePasswordHashFile(QStringLiteral("tramolix"), m_pwd));
        dialogAlterPassword d(nullptr, m_pwd);
        d.show();
        typeInto(d.oldEdit(), QStringLiteral("TraMoLIX"));
        typeInto(d.newEdit(), QStringLiteral("Neues-Passwort"));
        typeInto(d.repeatEdit(), QStringLiteral("Neues-Passwort"));
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(checkPasswordHashFile(QStringLiteral("Neues-Passwort"), m_pwd));
    }

    void alterLocksAfter21Failures()
    {
        dialogAlterPassword d(nullptr, m_pwd);
        d.show();
        // The new password is valid and stays in place for all rounds, so each failure comes from
        // the old password alone.
        typeInto(d.newEdit(), QStringLiteral("Neues-Passwort"));
        typeInto(d.repeatEdit(), QStringLiteral("Neues-Passwort"));
        for (int i = 0; i < 21; ++i) {
            typeInto(d.oldEdit(), QStringLiteral("falsches-Passwort"));
            QTest::mouseClick(d.okButton(), Qt::LeftButton);
            // Also holds in the last round: the 21st failure leaves the edit open, and the lock
            // comes with the attempt after it.
            QVERIFY(!d.oldEdit()->isReadOnly());
        }
        QCOMPARE(alterPasswordFailureCount, 21);

        typeInto(d.oldEdit(), QStringLiteral("Altes-Passwort")); // right, but too late
        // Submits by key instead of by button, so the lock must apply on this way as well.
        QTest::keyClick(d.repeatEdit(), Qt::Key_Return);
        QVERIFY(d.oldEdit()->isReadOnly());
        QCOMPARE(d.oldEdit()->text(), QStringLiteral("Eingabe gesperrt!"));
        // The edit now holds a notice instead of a password and must show it unmasked.
        QCOMPARE(d.oldEdit()->echoMode(), QLineEdit::Normal);
        QVERIFY(d.isVisible());
        // The old password still matches the file, so the locked attempt has not written the new
        // one.
        QVERIFY(checkPasswordHashFile(QStringLiteral("Altes-Passwort"), m_pwd));
        QVERIFY(newPassword.isEmpty());
    }

    void alterEscapeRejects()
    {
        dialogAlterPassword d(nullptr, m_pwd);
        QCOMPARE(d.windowTitle(), QStringLiteral("Passwort ändern"));
        d.show();
        typeInto(d.oldEdit(), QStringLiteral("Altes-Passwort"));
        QTest::keyClick(d.oldEdit(), Qt::Key_Escape);
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(checkPasswordHashFile(QStringLiteral("Altes-Passwort"), m_pwd));
    }

    // The dialog of the change: the old password (blanks around it ignored), the new one twice;
    // accepted, it writes the new password's digest and hands the password on.
    void alterAcceptsTheNewPassword()
    {
        dialogAlterPassword d(nullptr, m_pwd);
        d.show();
        typeInto(d.oldEdit(), QStringLiteral(" Altes-Passwort "));
        // Return in the first edit moves on to the next without submitting; the other two are
        // still empty at this point.
        QTest::keyClick(d.oldEdit(), Qt::Key_Return);
        QCOMPARE(d.focusWidget(), d.newEdit());
        // The blank at the end is dropped before the comparison. Otherwise the repetition would
        // differ, and the stored password would not match the one checked below.
        typeInto(d.newEdit(), QStringLiteral("Neues-Passwort "));
        typeInto(d.repeatEdit(), QStringLiteral("Neues-Passwort"));
        QTest::keyClick(d.repeatEdit(), Qt::Key_Return);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(newPassword, QStringLiteral("Neues-Passwort"));
        QVERIFY(checkPasswordHashFile(QStringLiteral("Neues-Passwort"), m_pwd));
    }

    // Incomplete text is filled up rather than refused. "SQLite\nhost" gives port 0 and is written
    // back as six lines, with three empty ones before the 0. A port such as "abc" also becomes 0,
    // and an empty host stays empty instead of getting a default.
    void connectionText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("back"); // connectionFileText of the result
        QTest::newRow("six lines") << kConnection << "localhost" << 3050 << kConnection;
        QTest::newRow("empty host kept") << "SQLite\n\npraxis.db\n\n\n0" << "" << 0
                                         << "SQLite\n\npraxis.db\n\n\n0";
        QTest::newRow("lines missing") << "SQLite\nhost" << "host" << 0
                                       << "SQLite\nhost\n\n\n\n0";
        QTest::newRow("port no number") << "SQLite\nh\nd\nu\np\nabc" << "h" << 0
                                        << "SQLite\nh\nd\nu\np\n0";
    }

    void connectionText()
    {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, back);
        const ConnectionSettings s = connectionSettingsFromText(text);
        QCOMPARE(s.host, host);
        QCOMPARE(s.port, port);
        // Compares with a column of its own and not with the input, because damaged text comes
        // back in completed form.
        QCOMPARE(connectionFileText(s), back);
    }
};

VESK_TEST(PasswordDialogsTest)
#include "tst_passworddialogs.moc"
