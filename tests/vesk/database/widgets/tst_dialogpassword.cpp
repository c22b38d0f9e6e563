// The login dialog driven by key events: wrong and short passwords, the lock after 21 failures,
// Escape and Cancel, and the moves between its two edits.
#include "cryptfile.h"
#include "dialogpassword.h"
#include "practiceglobals.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <memory>

// Sends key and mouse events to a shown login dialog and checks its caption, its result and what
// it leaves in two globals, loginPassword and loginFailureCount. Before each test function and
// each data row, init() writes a hash file into a new folder and resets both globals, because the
// failure count outlives a dialog and would otherwise carry one test's failures into the next.
// Tests open dialogs through makeDialog() and fill them through type(); two of them empty the hash
// file before they open one.
class DialogPasswordTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TempProgramFolder> m_folder;
    // Path of the hash file inside m_folder. It is renewed together with the folder, and
    // makeDialog() passes it on, so what a test writes to "pwd" is what its dialogs check against.
    QString m_pwd;

    // Uses show() instead of exec(), which would block in its own event loop before the test could
    // send a key. The tests therefore read the outcome from result() afterwards.
    std::unique_ptr<dialogPassword> makeDialog()
    {
        auto d = std::make_unique<dialogPassword>(nullptr, m_pwd, QStringLiteral("demo"));
        d->show();
        return d;
    }

    // Real key clicks are used because they obey the edit's length limit and read-only state,
    // which setText() would bypass. The edit is cleared first, since clicks add to the text
    // already there.
    static void type(dialogPassword &d, const QString &text)
    {
        d.passwordEdit()->clear();
        QTest::keyClicks(d.passwordEdit(), text);
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TestSupport::TempProgramFolder>();
        m_pwd = m_folder->file(QStringLiteral("pwd"));
        QVERIFY(writePasswordHashFile(QStringLiteral("Praxis2024"), m_pwd));
        // The count has to start at 0: check() expects exactly 1 after a refused password, for
        // every row.
        loginFailureCount = 0;
        // A marker that no test types as a password. If it is still there afterwards, the dialog
        // has not stored anything.
        loginPassword = QStringLiteral("vorher");
    }

    // The rows fix the order of the checks. Blanks at both ends go first: "   kurz    " has 11
    // characters but counts as 4 and is too short. Length comes next: the 7 characters of
    // "Praxis2" are refused as too short although they begin the right password. Only longer input
    // such as "Praxis2025" gets the caption for a wrong password.
    void check_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("withOkButton"); // else Return in the password edit
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("caption");
        QTest::newRow("right") << "Praxis2024" << false << true << "Passworteingabe";
        QTest::newRow("right, blanks around") << "  Praxis2024 " << true << true
                                              << "Passworteingabe";
        QTest::newRow("wrong") << "Praxis2025" << false << false << "Falsches Passwort!";
        QTest::newRow("other letter case") << "praxis2024" << true << false
                                           << "Falsches Passwort!";
        QTest::newRow("7 characters") << "Praxis2" << true << false
                                      << "Passwort zu kurz oder falsch!";
        QTest::newRow("short between blanks") << "   kurz    " << false << false
                                              << "Passwort zu kurz oder falsch!";
        QTest::newRow("empty") << "" << false << false << "Passwort zu kurz oder falsch!";
    }

    void check()
    {
        QFETCH(QString, typed);
        QFETCH(bool, withOkButton);
        QFETCH(bool, accepted);
        QFETCH(QString, caption);
        auto d = makeDialog();
        QCOMPARE(d->windowTitle(), QStringLiteral("Passworteingabe"));
        type(*d, typed);
        if (withOkButton)
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        else
            QTest::keyClick(d->passwordEdit(), Qt::Key_Return);

        QCOMPARE(d->result() == QDialog::Accepted, accepted);
        // A refused password leaves the dialog open for another try; only acceptance closes it.
        QCOMPARE(d->isVisible(), !accepted);
        QCOMPARE(d->windowTitle(), caption);
        // The row with blanks expects "Praxis2024" here too, so the stored password is the trimmed
        // one, not the typed text.
        QCOMPARE(loginPassword, accepted ? QStringLiteral("Praxis2024") : QStringLiteral("vorher"));
        // Input that is too short counts as a failure just like a wrong password.
        QCOMPARE(loginFailureCount, accepted ? 0 : 1);
    }

    // A password file of earlier versions holds the digest only up to its first zero byte
    // (nothing at all for "praxis0029"): the login with its password writes it whole, so that
    // "praxis0428", whose digest also starts with a zero byte, no longer opens it.
    void loginWritesACutDigestWhole()
    {
        // The digest of this password begins with a zero byte, so cutting it there leaves an empty
        // file.
        m_folder->write(QStringLiteral("pwd"), QByteArray());
        // The connection file is encrypted with the same password. That gives the login a second
        // thing to test the password against, as the empty hash file cannot decide.
        QVERIFY(writeCryptFile(QStringLiteral("SQLite\n\npraxis.db\n\n\n0"), m_folder->file(QStringLiteral("db_con")),
                       QStringLiteral("praxis0029")));
        auto d = makeDialog();
        type(*d, QStringLiteral("praxis0029"));
        QTest::keyClick(d->passwordEdit(), Qt::Key_Return);
        QCOMPARE(d->result(), int(QDialog::Accepted));
        // All 20 bytes must be there, including the leading zero. QByteArray compares by length,
        // so the embedded zero does not end the comparison early.
        QCOMPARE(m_folder->read(QStringLiteral("pwd")),
                 QByteArray::fromHex("00548d66c577e68f07a4c3dae611ea4ef13f9488"));

        // Opened after the first login has rewritten the file, so the second password now meets a
        // full digest and fails as an ordinary wrong one.
        auto other = makeDialog();
        type(*other, QStringLiteral("praxis0428"));
        QTest::keyClick(other->passwordEdit(), Qt::Key_Return);
        // Rejected is also the value a QDialog has before it is closed, so the caption check that
        // follows is what proves the refusal.
        QCOMPARE(other->result(), int(QDialog::Rejected));
        QCOMPARE(other->windowTitle(), QStringLiteral("Falsches Passwort!"));
    }

    // Without a connection file a cut digest cannot tell its password from others: neither its own
    // nor another password logs in, the file stays, and a message says how to set it anew.
    void cutDigestWithoutConnectionFileIsExplained()
    {
        m_folder->write(QStringLiteral("pwd"), QByteArray());
        for (const QString &password : {QStringLiteral("praxis0428"), QStringLiteral("praxis0029")}) {
            auto d = makeDialog();
            type(*d, password);
            QTest::keyClick(d->passwordEdit(), Qt::Key_Return);
            QCOMPARE(d->result(), int(QDialog::Rejected));
            QCOMPARE(d->windowTitle(), QStringLiteral("Passwortdatei veraltet!"));
            // The box is looked up as a child of the dialog after the key click has returned. It
            // must therefore be opened without blocking; a modal exec() would hold the test inside
            // the click.
            auto *box = d->findChild<QMessageBox *>();
            QVERIFY(box);
            QVERIFY(box->text().contains(QStringLiteral("Datei 'pwd' im Ordner")));
            QVERIFY(box->text().contains(QStringLiteral("Passwort ändern")));
        }
        QCOMPARE(loginPassword, QStringLiteral("vorher"));
        QCOMPARE(m_folder->read(QStringLiteral("pwd")), QByteArray());
    }

    void locksAfter21Failures()
    {
        auto d = makeDialog();
        for (int i = 1; i <= 21; ++i) {
            // Odd rounds type 8 characters, long enough to be compared, and even rounds type 4.
            // Both kinds must raise the count by one. Round 21 is odd, hence the caption for a
            // wrong password after the loop.
            type(*d, i % 2 ? QStringLiteral("falsch!!") : QStringLiteral("kurz"));
            QTest::keyClick(d->passwordEdit(), Qt::Key_Return);
            QCOMPARE(loginFailureCount, i);
        }
        // The 21st failure is still an ordinary one.
        QCOMPARE(d->windowTitle(), QStringLiteral("Falsches Passwort!"));
        // Reaching 21 does not lock by itself; the lock appears with the next attempt.
        QVERIFY(!d->passwordEdit()->isReadOnly());

        // From now on even the right password only shows the lock.
        type(*d, QStringLiteral("Praxis2024"));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
        QCOMPARE(d->windowTitle(), QStringLiteral("Eingabe gesperrt!"));
        QCOMPARE(d->passwordEdit()->text(), QStringLiteral("Eingabe gesperrt!"));
        QVERIFY(d->passwordEdit()->isReadOnly());
        // The notice stands in the password edit itself, so the edit has to leave password mode or
        // it would show only masking characters.
        QCOMPARE(d->passwordEdit()->echoMode(), QLineEdit::Normal);
        QVERIFY(d->isVisible());
        QCOMPARE(loginPassword, QStringLiteral("vorher"));

        QTest::keyClicks(d->passwordEdit(), QStringLiteral("x"));
        QCOMPARE(d->passwordEdit()->text(), QStringLiteral("Eingabe gesperrt!"));

        // The count belongs to the run, not to one dialog.
        auto again = makeDialog();
        // The new dialog still takes input at first; it shows the lock when the password is
        // confirmed, because loginFailureCount is still 21.
        type(*again, QStringLiteral("Praxis2024"));
        QTest::keyClick(again->passwordEdit(), Qt::Key_Return);
        QCOMPARE(again->windowTitle(), QStringLiteral("Eingabe gesperrt!"));
        QCOMPARE(again->result(), int(QDialog::Rejected));
    }

    void escapeAndCancelReject()
    {
        auto d = makeDialog();
        // The right password is typed before Escape and before Cancel, so a dialog that checked it
        // on closing would change loginPassword and be noticed.
        type(*d, QStringLiteral("Praxis2024"));
        QTest::keyClick(d->passwordEdit(), Qt::Key_Escape);
        QVERIFY(!d->isVisible());
        QCOMPARE(d->result(), int(QDialog::Rejected));

        auto c = makeDialog();
        type(*c, QStringLiteral("Praxis2024"));
        QTest::mouseClick(c->cancelButton(), Qt::LeftButton);
        QVERIFY(!c->isVisible());
        QCOMPARE(c->result(), int(QDialog::Rejected));
        QCOMPARE(loginPassword, QStringLiteral("vorher"));
        QCOMPARE(loginFailureCount, 0);
    }

    void movesBetweenTheEdits()
    {
        auto d = makeDialog();
        QCOMPARE(d->userEdit()->text(), QStringLiteral("demo"));
        QCOMPARE(d->passwordEdit()->maxLength(), 32);
        QCOMPARE(d->passwordEdit()->echoMode(), QLineEdit::Password);

        QTest::keyClick(d->passwordEdit(), Qt::Key_Up);
        // Asks the dialog for its own focus widget, which QWidget tracks even while the window is
        // not active. A check with hasFocus() would depend on the window system.
        QCOMPARE(d->focusWidget(), d->userEdit());
        QTest::keyClick(d->userEdit(), Qt::Key_Down);
        QCOMPARE(d->focusWidget(), d->passwordEdit());
        d->userEdit()->setFocus();
        // Return in the user edit only moves on; it checks nothing.
        QTest::keyClick(d->userEdit(), Qt::Key_Return);
        QCOMPARE(d->focusWidget(), d->passwordEdit());
        QCOMPARE(loginFailureCount, 0);
        QVERIFY(d->isVisible());
    }

    void userNamePlaysNoPart()
    {
        auto d = makeDialog();
        // Replaces the preset user name with an unrelated one; the login must still succeed on the
        // password alone.
        d->userEdit()->setText(QStringLiteral("irgendwer"));
        type(*d, QStringLiteral("Praxis2024"));
        QTest::keyClick(d->passwordEdit(), Qt::Key_Return);
        QCOMPARE(d->result(), int(QDialog::Accepted));
    }
};

VESK_TEST(DialogPasswordTest)
#include "tst_dialogpassword.moc"
