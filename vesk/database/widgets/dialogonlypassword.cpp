// The one-field password dialog.
#include "dialogonlypassword.h"

#include "passwordfields.h"
#include "practiceglobals.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

dialogOnlyPassword::dialogOnlyPassword(QWidget *parent)
    : QDialog(parent)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Passworteingabe"));
    PasswordFields::setWhiteBase(this);

    m_password = PasswordFields::makePasswordEdit(this);
    auto *field = new QHBoxLayout;
    field->addWidget(new QLabel(QStringLiteral("Passwort: "), this));
    field->addWidget(m_password);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(field);
    layout->addLayout(PasswordFields::makeButtonRow(this, &m_ok, &m_cancel));

    connect(m_ok, &QPushButton::clicked, this, &dialogOnlyPassword::check);
    // The filter serves two purposes: Return runs the check, and another key ends the complaint in
    // the caption.
    m_password->installEventFilter(this);
    resize(300, 80);
    m_password->setFocus();
}

void dialogOnlyPassword::check()
{
    // Surrounding blanks neither count towards the 8 characters nor reach acceptedPassword.
    const QString password = m_password->text().trimmed();
    if (password.size() < 8) {
        // Callers set their own caption ("Passwort der Backup-Datei eingeben:"); that is the one
        // the next key press brings back.
        if (!m_complaining)
            m_caption = windowTitle();
        // Set after the caption has been saved. A second click on OK with "abc" finds the flag on
        // and keeps the saved caption, which would otherwise be overwritten by the complaint
        // itself.
        m_complaining = true;
        setWindowTitle(QStringLiteral("Passwort zu kurz!"));
        return;
    }
    acceptedPassword = password;
    accept();
}

bool dialogOnlyPassword::eventFilter(QObject *watched, QEvent *event)
{
    if (PasswordFields::handleReturn(watched, event, {m_password}, [this] { check(); }))
        return true;
    // Return is dealt with above, so a consumed Return does not pass through here. Other keys
    // restore the caption and then go on to the base class, so the character is still typed.
    if (watched == m_password && event->type() == QEvent::KeyPress && m_complaining) {
        setWindowTitle(m_caption);
        m_complaining = false;
    }
    return QDialog::eventFilter(watched, event);
}

#include "moc_dialogonlypassword.cpp"
