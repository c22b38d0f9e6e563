// dialogPassword: the login dialog of the practice program.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// Failed login tries of this run, counted over every dialogPassword; after 21 the dialog locks.
extern int loginFailureCount;

// Modal login dialog: a user name (shown, not checked) and the password, checked against the
// digest in the password file. On success the stripped password becomes loginPassword and the
// dialog is accepted; failures change the caption and count in loginFailureCount. A password file
// that cannot check any password (passwordHashFileUnverifiable()) is explained in a message box.
// "Abbrechen" and Escape reject.
class dialogPassword : public QDialog
{
    Q_OBJECT
public:
    dialogPassword(QWidget *parent, const QString &pwdFilePath, const QString &userName);

    QLineEdit *userEdit() const { return m_user; }
    QLineEdit *passwordEdit() const { return m_password; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    static QString lockedText() { return QStringLiteral("Eingabe gesperrt!"); }

public slots:
    // The check of "OK" and of Return in the password edit.
    void check();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A cut digest of earlier versions with no connection file to check against: says why no
    // password is taken and how to make the password file anew.
    void showUnverifiablePasswordFile();

    QString m_pwdFile;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
