// The password dialog with repetition.
#include "dialogcontrolpassword.h"

#include "passwordfields.h"
#include "practiceglobals.h"

#include <QFrame>
#include <QGridLayout>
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
    QGridLayout *fields = PasswordFields::makeFieldGrid(
        this, {{QStringLiteral("Passwort: "), m_password},
               {QStringLiteral("Passwort wiederholen: "), m_repeat}});

    // Must exist when this constructor ends, because derived constructors put their own widgets
    // into it straight away. It stays an empty frame in the plain dialog.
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

// Since both fields get the same text, a prefilled password of sufficient length can be confirmed
// without typing it again.
void dialogControlPassword::setPassword(const QString &text)
{
    m_password->setText(text);
    m_repeat->setText(text);
}

void dialogControlPassword::check()
{
    // The stripped password is the one used, so blanks around the repetition do not count.
    const QString password = PasswordFields::confirmedNewPassword(
        this, m_password, m_repeat, QStringLiteral("Passwort zu kurz!"));
    // Empty stands for a refused entry; the dialog stays open and storeAccepted() is not called.
    if (password.isEmpty())
        return;
    // The order matters: storeAccepted() of a derived dialog can already rely on
    // confirmedPassword, and accept() comes last so that the caller finds all results in place.
    confirmedPassword = password;
    storeAccepted();
    accept();
}

// Offers the event to the shared Return handling first; what that does not consume takes the
// normal QDialog path.
bool dialogControlPassword::eventFilter(QObject *watched, QEvent *event)
{
    if (PasswordFields::handleReturn(watched, event, {m_password, m_repeat}, [this] { check(); }))
        return true;
    return QDialog::eventFilter(watched, event);
}

#include "moc_dialogcontrolpassword.cpp"
