// The password dialog with repetition.
#include "dialogcontrolpassword.h"

#include "passwordfields.h"
#include "practiceglobals.h"

#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

dialogControlPassword::dialogControlPassword(QWidget *parent)
    : QDialog(parent)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Passworteingabe"));
    PasswordFields::setWhiteBase(this);

    m_password = PasswordFields::makePasswordEdit(this);
    m_repeat = PasswordFields::makePasswordEdit(this);
    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Passwort: "), this), 0, 0);
    fields->addWidget(m_password, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Passwort wiederholen: "), this), 1, 0);
    fields->addWidget(m_repeat, 1, 1);

    m_extension = new QFrame(this);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(m_extension);
    layout->addLayout(PasswordFields::makeButtonRow(this, &m_ok, &m_cancel));

    connect(m_ok, &QPushButton::clicked, this, &dialogControlPassword::check);
    m_password->installEventFilter(this);
    m_repeat->installEventFilter(this);
    resize(300, 110);
    m_password->setFocus();
}

void dialogControlPassword::setPassword(const QString &text)
{
    m_password->setText(text);
    m_repeat->setText(text);
}

void dialogControlPassword::check()
{
    const QString password = m_password->text().trimmed();
    if (password.size() < 8) {
        setWindowTitle(QStringLiteral("Passwort zu kurz!"));
        return;
    }
    // The stripped password is the one used, so blanks around the repetition do not count.
    if (password != m_repeat->text().trimmed()) {
        setWindowTitle(QStringLiteral("Neue Passwörter nicht identisch!"));
        return;
    }
    confirmedPassword = password;
    storeAccepted();
    accept();
}

bool dialogControlPassword::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress
        && PasswordFields::isReturn(static_cast<QKeyEvent *>(event)->key())) {
        if (watched == m_password) {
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
