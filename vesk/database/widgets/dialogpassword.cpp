// The login dialog.
#include "dialogpassword.h"

#include "cryptfile.h"
#include "passwordfields.h"
#include "practiceglobals.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

// Not set back by a successful login, so earlier failures still count if the dialog is shown again
// in the same run.
int loginFailureCount = 0;

namespace {
// Compared with ">=": the 21st failure is still answered with its own message, and the next check
// locks the field.
const int kFailuresBeforeLock = 21;
}

dialogPassword::dialogPassword(QWidget *parent, const QString &pwdFilePath,
                               const QString &userName)
    : QDialog(parent)
    , m_pwdFile(pwdFilePath)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Passworteingabe"));
    PasswordFields::setWhiteBase(this);

    m_user = new QLineEdit(userName, this);
    m_password = PasswordFields::makePasswordEdit(this);

    QGridLayout *fields = PasswordFields::makeFieldGrid(
        this, {{QStringLiteral("Benutzer: "), m_user}, {QStringLiteral("Passwort: "), m_password}});

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(PasswordFields::makeButtonRow(this, &m_ok, &m_cancel));

    connect(m_ok, &QPushButton::clicked, this, &dialogPassword::check);
    m_user->installEventFilter(this);
    m_password->installEventFilter(this);

    setMinimumSize(60, 60);
    resize(220, 100);
    // The user name is already filled in by the caller, so typing can start at the password.
    m_password->setFocus();
}

// Goes from the lock to the length and then the digest. Each refusal leaves the dialog open with a
// new caption; only a matching digest leads on to renewing the file, setting loginPassword and
// accepting.
void dialogPassword::check()
{
    // The counter lives for the whole run, so closing and reopening the dialog does not reset it.
    if (loginFailureCount >= kFailuresBeforeLock) {
        setWindowTitle(lockedText());
        m_password->setText(lockedText());
        m_password->setReadOnly(true);
        // Without the normal echo mode the lock text would appear as hidden characters.
        m_password->setEchoMode(QLineEdit::Normal);
        return;
    }

    const QString password = m_password->text().trimmed();
    // Seven characters after trimming are refused and eight go on to the digest check. A short
    // entry counts as a failed try as well.
    if (password.size() <= 7) {
        setWindowTitle(QStringLiteral("Passwort zu kurz oder falsch!"));
        ++loginFailureCount;
        return;
    }
    if (!checkPasswordHashFile(password, m_pwdFile)) {
        // Counted before the reason is looked into, so a try against a file that cannot verify
        // passwords also brings the lock nearer.
        ++loginFailureCount;
        if (passwordHashFileUnverifiable(m_pwdFile)) {
            setWindowTitle(QStringLiteral("Passwortdatei veraltet!"));
            showUnverifiablePasswordFile();
            return;
        }
        setWindowTitle(QStringLiteral("Falsches Passwort!"));
        return;
    }
    // Rewritten when the file holds a cut digest of earlier versions; otherwise it stays, which
    // is no failure: the login itself was checked above.
    static_cast<void>(renewPasswordHashFile(password, m_pwdFile));
    loginPassword = password;
    accept();
}

void dialogPassword::showUnverifiablePasswordFile()
{
    const QString folder = QDir::toNativeSeparators(QFileInfo(m_pwdFile).absolutePath());
    // Created on the heap because open() returns at once and the box must outlive this method. It
    // deletes itself when closed, and as a child it goes with the dialog at the latest.
    auto *box = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Passwortdatei veraltet"),
        QStringLiteral("Die Passwortdatei 'pwd' stammt aus einer früheren Version und enthält das "
                       "Passwort nur gekürzt. Ohne die Verbindungsdatei 'db_con' lässt sich damit "
                       "kein Passwort sicher prüfen, darum wird keines angenommen.\n\n"
                       "Bitte löschen Sie die Datei 'pwd' im Ordner\n%1\nund starten Sie das "
                       "Programm neu: es nimmt dann das Standardpasswort an. Legen Sie sogleich "
                       "danach unter Einstellungen > \"Passwort ändern\" ein eigenes fest.")
            .arg(folder),
        QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Return or Down in the user field moves to the password, Up moves back, and Return in the
// password runs check(). Returning true consumes the key; otherwise QDialog would see Return too
// and could press a default button, checking a second time.
bool dialogPassword::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    // The cast is valid only because other event types have already left the method.
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (watched == m_user && (PasswordFields::isReturn(key) || key == Qt::Key_Down)) {
        m_password->setFocus();
        return true;
    }
    if (watched == m_password) {
        if (key == Qt::Key_Up) {
            m_user->setFocus();
            return true;
        }
        if (PasswordFields::isReturn(key)) {
            check();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

#include "moc_dialogpassword.cpp"
