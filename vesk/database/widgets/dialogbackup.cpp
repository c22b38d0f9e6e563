// The daily backup dialog.
#include "dialogbackup.h"

#include "practiceglobals.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QTimeEdit>

dialogBackup::dialogBackup(QWidget *parent)
    : dialogControlPassword(parent)
{
    setWindowTitle(QStringLiteral("Tägliches Backup"));

    m_auto = new QCheckBox(extensionArea());
    m_time = new QTimeEdit(QTime(0, 0, 0), extensionArea());
    m_time->setDisplayFormat(QStringLiteral("HH:mm:ss"));

    // Constructed with the frame as its parent, the form becomes the layout of the base dialog's
    // extension area, between password fields and buttons.
    auto *form = new QFormLayout(extensionArea());
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(QStringLiteral("Automatisierung vom täglichen Backup einschalten:"), m_auto);
    form->addRow(QStringLiteral("Uhrzeit für tägliches Backup:"), m_time);

    // Replaces the smaller size set by the base constructor, to make room for the two extra rows.
    resize(300, 160);
}

void dialogBackup::setAutoBackup(bool on)
{
    m_auto->setChecked(on);
}

void dialogBackup::setBackupTime(const QTime &time)
{
    m_time->setTime(time);
}

// Runs from the base class's check() after the password is confirmed, so a cancelled or refused
// dialog leaves both settings untouched.
void dialogBackup::storeAccepted()
{
    backupSwitch = m_auto->isChecked();
    backupTime = m_time->time();
}

#include "moc_dialogbackup.cpp"
