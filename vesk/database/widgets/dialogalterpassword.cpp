// The password change dialog.
#include "dialogalterpassword.h"

#include "cryptfile.h"
#include "passwordfields.h"
#include "practiceglobals.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

int alterPasswordFailureCount = 0;

namespace {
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
    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Altes Passwort: "), this), 0, 0);
    fields->addWidget(m_old, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Neues Passwort: "), this), 1, 0);
    fields->addWidget(m_new, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Nochmals neues Passwort: "), this), 2, 0);
    fields->addWidget(m_repeat, 2, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(PasswordFields::makeButtonRow(this, &m_ok, &m_cancel));

    connect(m_ok, &QPushButton::clicked, this, &dialogAlterPassword::check);
    for (QLineEdit *edit : {m_old, m_new, m_repeat})
        edit->installEventFilter(this);
    resize(350, 130);
    m_old->setFocus();
}

bool dialogAlterPassword::oldPasswordMatches(const QString &password) const
{
    if (checkPasswordHashFile(password, m_pwdFile))
        return true;
    // The default password is accepted in any letter case, but only while it is the one stored.
    const QString standard = defaultLoginPassword();
    return !standard.isEmpty() && password.compare(standard, Qt::CaseInsensitive) == 0
           && checkPasswordHashFile(standard, m_pwdFile);
}

void dialogAlterPassword::check()
{
    if (alterPasswordFailureCount > kAllowedFailures) {
        m_old->setReadOnly(true);
        m_old->setEchoMode(QLineEdit::Normal);
        m_old->setText(QStringLiteral("Eingabe gesperrt!"));
        return;
    }

    const QString oldPassword = m_old->text().trimmed();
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
    const QString password = m_new->text().trimmed();
    if (password.size() < 8) {
        setWindowTitle(QStringLiteral("Neues Passwort zu kurz!"));
        return;
    }
    if (password != m_repeat->text().trimmed()) {
        setWindowTitle(QStringLiteral("Neue Passwörter nicht identisch!"));
        return;
    }

    writePasswordHashFile(password, m_pwdFile);
    // A password file that could not be written still holds the old digest; accepting now would
    // re-encrypt db_con under a password the next login refuses.
    if (!checkPasswordHashFile(password, m_pwdFile)) {
        setWindowTitle(QStringLiteral("Passwort konnte nicht gespeichert werden!"));
        return;
    }
    newPassword = password;
    accept();
}

bool dialogAlterPassword::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress
        && PasswordFields::isReturn(static_cast<QKeyEvent *>(event)->key())) {
        if (watched == m_old) {
            m_new->setFocus();
            return true;
        }
        if (watched == m_new) {
            m_repeat->setFocus();
            return true;
        }
        if (watched == m_repeat) {
            check();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
