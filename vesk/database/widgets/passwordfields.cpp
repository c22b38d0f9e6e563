// Shared building blocks of the password dialogs.
#include "passwordfields.h"

#include "pbutton.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

namespace PasswordFields {

// Builds the widgets of a password dialog and checks what was typed into them. The dialog lays out
// the edits, buttons and grid made here, passes its key events to handleReturn, which walks the
// focus along the edits, and finally asks confirmedNewPassword for the result. A refusal is
// reported through the dialog's window title. No state is kept between calls; everything lives in
// the widgets passed in.
QLineEdit *makePasswordEdit(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setMaxLength(32);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QHBoxLayout *makeButtonRow(QDialog *dialog, QPushButton **ok, QPushButton **cancel)
{
    auto *row = new QHBoxLayout;
    auto *okButton = new PButton(QStringLiteral("OK"), dialog);
    auto *cancelButton = new PButton(QStringLiteral("Abbrechen"), dialog);
    for (PButton *b : {okButton, cancelButton}) {
        // Push buttons inside a QDialog are auto-default unless told otherwise, so Return in an
        // edit could click one of them besides being handled by handleReturn.
        b->setAutoDefault(false);
        b->setDefault(false);
        row->addWidget(b);
    }
    // Only the cancel button is wired here; the OK button goes back unconnected, because what it
    // does differs per dialog and is the caller's to connect.
    QObject::connect(cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
    *ok = okButton;
    *cancel = cancelButton;
    return row;
}

void setWhiteBase(QWidget *widget)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Base, Qt::white);
    widget->setPalette(p);
}

bool isReturn(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

QGridLayout *makeFieldGrid(QWidget *parent,
                           std::initializer_list<std::pair<QString, QWidget *>> rows)
{
    auto *grid = new QGridLayout;
    int row = 0;
    for (const auto &[label, field] : rows) {
        grid->addWidget(new QLabel(label, parent), row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    }
    return grid;
}

bool handleReturn(QObject *watched, QEvent *event, std::initializer_list<QLineEdit *> chain,
                  const std::function<void()> &atLast)
{
    if (event->type() != QEvent::KeyPress || !isReturn(static_cast<QKeyEvent *>(event)->key()))
        return false;
    // With the chain {a, b, c}, Return in a focuses b and Return in c runs atLast. Return in a
    // widget outside the chain ends in false, so the event goes on as usual.
    for (auto it = chain.begin(); it != chain.end(); ++it) {
        if (*it != watched)
            continue;
        if (it + 1 == chain.end())
            atLast();
        else
            (*(it + 1))->setFocus();
        return true;
    }
    return false;
}

QString confirmedNewPassword(QDialog *dialog, const QLineEdit *edit, const QLineEdit *repeat,
                             const QString &tooShortCaption)
{
    const QString password = edit->text().trimmed();
    // The length is that of the trimmed text: "  abc1234  " counts 7 characters and is refused. As
    // accepted passwords have at least 8, an empty result can only mean refusal.
    if (password.size() < 8) {
        dialog->setWindowTitle(tooShortCaption);
        return QString();
    }
    // Keys and digests are made of the password's Latin-1 bytes, where any other character
    // counts as "?": "€€€€€€€€" would open the files as "????????" does.
    for (const QChar c : password) {
        if (c.unicode() > 0xff) {
            dialog->setWindowTitle(QStringLiteral("Zeichen wie '") + c
                                   + QStringLiteral("' im Passwort nicht erlaubt!"));
            return QString();
        }
    }
    if (password != repeat->text().trimmed()) {
        dialog->setWindowTitle(QStringLiteral("Neue Passwörter nicht identisch!"));
        return QString();
    }
    return password;
}

} // namespace PasswordFields
