// Building blocks the password dialogs share: the password edit and the button row.
#pragma once

#include <QString>

class QDialog;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace PasswordFields {

// A password edit: at most 32 characters, shown as password characters.
QLineEdit *makePasswordEdit(QWidget *parent);

// "OK" and "Abbrechen" in the program's dark-red button text, neither of them the dialog's default
// button: Return is handled by the dialogs' own edits. "Abbrechen" rejects the dialog.
QHBoxLayout *makeButtonRow(QDialog *dialog, QPushButton **ok, QPushButton **cancel);

// White base colour for the edits of the dialog.
void setWhiteBase(QWidget *widget);

bool isReturn(int key);

} // namespace PasswordFields
