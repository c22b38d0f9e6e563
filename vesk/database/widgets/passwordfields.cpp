// Shared building blocks of the password dialogs.
#include "passwordfields.h"

#include "pbutton.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPalette>

namespace PasswordFields {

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
        b->setAutoDefault(false);
        b->setDefault(false);
        row->addWidget(b);
    }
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

} // namespace PasswordFields
