// dialogAlterPassword: changes the login password stored in the password file.
#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

// Failed tries of this run to give the old password in dialogAlterPassword; after more than 20
// the dialog locks.
extern int alterPasswordFailureCount;

// Modal dialog: the old password (checked against the password file; when that file holds the
// default login password, the default is accepted in any letter case) and the new password twice.
// On success it writes the digest of the new password into the password file, puts the new
// password into newPassword and is accepted (the settings' password change hands it a commit
// that re-encrypts db_con and backauto with it, all or nothing).
class dialogAlterPassword : public QDialog
{
    Q_OBJECT
public:
    dialogAlterPassword(QWidget *parent, const QString &pwdFilePath);

    QLineEdit *oldEdit() const { return m_old; }
    QLineEdit *newEdit() const { return m_new; }
    QLineEdit *repeatEdit() const { return m_repeat; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    // Replaces the writing of the password file: called with the checked new password, it stores
    // the password itself (the password file and whatever is encrypted under the old one); the
    // dialog is accepted only when it returns true.
    void setPasswordCommit(std::function<bool(const QString &)> commit)
    {
        m_commit = std::move(commit);
    }

public slots:
    void check();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool oldPasswordMatches(const QString &password) const;

    QString m_pwdFile;
    std::function<bool(const QString &)> m_commit;
    QLineEdit *m_old;
    QLineEdit *m_new;
    QLineEdit *m_repeat;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
