// dialogControlPassword: asks for a new password twice, for encrypting files and backups.
#pragma once

#include <QDialog>

class QFrame;
class QLineEdit;
class QPushButton;

// Modal dialog with a password and its repetition. A password of at least 8 characters (stripped)
// typed the same way twice becomes confirmedPassword and the dialog is accepted; otherwise the
// caption says what is wrong. Below the fields lies an extension area for derived dialogs;
// callers that do not use it give it the height 0 (setFixedHeight(0)).
class dialogControlPassword : public QDialog
{
    Q_OBJECT
public:
    explicit dialogControlPassword(QWidget *parent);

    // Fills both fields.
    void setPassword(const QString &text);

    QFrame *extensionArea() const { return m_extension; }
    QLineEdit *passwordEdit() const { return m_password; }
    QLineEdit *repeatEdit() const { return m_repeat; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    void check();

protected:
    // Called after a successful check, before the dialog is accepted.
    virtual void storeAccepted() {}
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_password;
    QLineEdit *m_repeat;
    QFrame *m_extension;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
