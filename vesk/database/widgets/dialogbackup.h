// dialogBackup: password, switch and time of the automatic daily backup.
#pragma once

#include "dialogcontrolpassword.h"

#include <QTime>

class QCheckBox;
class QTimeEdit;

// A dialogControlPassword whose extension area holds the switch of the daily backup and its time
// of day. On success it also sets backupSwitch and backupTime.
class dialogBackup : public dialogControlPassword
{
    Q_OBJECT
public:
    explicit dialogBackup(QWidget *parent);

    void setAutoBackup(bool on);
    void setBackupTime(const QTime &time);

    QCheckBox *autoBackupBox() const { return m_auto; }
    QTimeEdit *timeEdit() const { return m_time; }

protected:
    void storeAccepted() override;

private:
    QCheckBox *m_auto;
    QTimeEdit *m_time;
};
