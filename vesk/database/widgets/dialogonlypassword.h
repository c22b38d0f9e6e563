// dialogOnlyPassword: asks once for a password, for example to open an encrypted file.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// Modal dialog with one password field. A password of at least 8 characters (stripped) becomes
// acceptedPassword and the dialog is accepted; a shorter one changes the caption to
// "Passwort zu kurz!" until the next key press in the field. Nothing is compared with a stored
// password: the caller checks what it gets.
class dialogOnlyPassword : public QDialog
{
    Q_OBJECT
public:
    explicit dialogOnlyPassword(QWidget *parent);

    QLineEdit *passwordEdit() const { return m_password; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    void check();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_password;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QString m_caption; // the caption shown before the last complaint
    bool m_complaining = false;
};
