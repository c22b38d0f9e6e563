// The password change dialog.
#include "dialogalterpassword.h"

#include "cryptfile.h"
#include "passwordfields.h"
#include "practiceglobals.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Shared by all instances of the dialog; a successful change does not set it back.
int alterPasswordFailureCount = 0;

namespace {
// check() compares with ">", so 21 failures are counted and the check after them finds the dialog
// locked.
const int kAllowedFailures = 20;
}

dialogAlterPassword::dialogAlterPassword(QWidget *parent, const QString &pwdFilePath)
    : QDialog(parent)
    , m_pwdFile(pwdFilePath)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Passwort ändern"));
    PasswordFields::setWhiteBase(this);

    m_old = PasswordFields::makePasswordEdit(this);
    m_new = PasswordFields::makePasswordEdit(this);
    m_repeat = PasswordFields::makePasswordEdit(this);
    QGridLayout *fields = PasswordFields::makeFieldGrid(
        this, {{QStringLiteral("Altes Passwort: "), m_old},
               {QStringLiteral("Neues Passwort: "), m_new},
               {QStringLiteral("Nochmals neues Passwort: "), m_repeat}});

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(PasswordFields::makeButtonRow(this, &m_ok, &m_cancel));

    connect(m_ok, &QPushButton::clicked, this, &dialogAlterPassword::check);
    // Return in any of the three edits reaches eventFilter() below, which passes check() on as the
    // action.
    for (QLineEdit *edit : {m_old, m_new, m_repeat})
        edit->installEventFilter(this);
    resize(350, 130);
    m_old->setFocus();
}

// Tries the password exactly as typed first. Only when that fails is the default considered, and
// then the file is checked against the default's own spelling, so a user who has set another
// password cannot get in with the default.
bool dialogAlterPassword::oldPasswordMatches(const QString &password) const
{
    if (checkPasswordHashFile(password, m_pwdFile))
        return true;
    // The default password is accepted in any letter case, but only while it is the one stored.
    const QString standard = defaultLoginPassword();
    return !standard.isEmpty() && password.compare(standard, Qt::CaseInsensitive) == 0
           && checkPasswordHashFile(standard, m_pwdFile);
}

// The steps run from lock to length, old password, new password and storing, and the first that
// fails ends the check with the dialog still open. Only a wrong or too short old password counts
// as a failure; a rejected new password or a failed write does not.
void dialogAlterPassword::check()
{
    if (alterPasswordFailureCount > kAllowedFailures) {
        m_old->setReadOnly(true);
        // The edit normally hides its content, so the echo mode has to change for the message to
        // be readable.
        m_old->setEchoMode(QLineEdit::Normal);
        m_old->setText(QStringLiteral("Eingabe gesperrt!"));
        return;
    }

    const QString oldPassword = m_old->text().trimmed();
    // The length is taken after trimming: "  abc1234 " has 7 characters left and is refused
    // without the password file being read.
    if (oldPassword.size() < 8) {
        setWindowTitle(QStringLiteral("Falsches Passwort!"));
        ++alterPasswordFailureCount;
        return;
    }
    if (!oldPasswordMatches(oldPassword)) {
        setWindowTitle(QStringLiteral("Falsches altes Passwort!"));
        ++alterPasswordFailureCount;
        return;
    }
    const QString password = PasswordFields::confirmedNewPassword(
        this, m_new, m_repeat, QStringLiteral("Neues Passwort zu kurz!"));
    // An empty result means the new password was not confirmed; the user can correct it in the
    // open dialog.
    if (password.isEmpty())
        return;

    bool stored = false;
    if (m_commit) {
        stored = m_commit(password);
    } else {
        // A password file that could not be written still holds the old digest; accepting now
        // would re-encrypt db_con under a password the next login refuses.
        stored = writePasswordHashFile(password, m_pwdFile)
                 && checkPasswordHashFile(password, m_pwdFile);
    }
    if (!stored) {
        setWindowTitle(QStringLiteral("Passwort konnte nicht gespeichert werden!"));
        return;
    }
    // Set only once the password is stored, and before accept(), so a caller that sees the dialog
    // accepted finds the new value here.
    newPassword = password;
    accept();
}

bool dialogAlterPassword::eventFilter(QObject *watched, QEvent *event)
{
    if (PasswordFields::handleReturn(watched, event, {m_old, m_new, m_repeat}, [this] { check(); }))
        return true;
    return QDialog::eventFilter(watched, event);
}

#include "moc_dialogalterpassword.cpp"
