// Building blocks the password dialogs share: the password edit and the button row.
#pragma once

#include <QString>

#include <functional>
#include <initializer_list>
#include <utility>

class QDialog;
class QEvent;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QObject;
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

// The fields in rows: the label (a QLabel of parent) left, the field right.
QGridLayout *makeFieldGrid(QWidget *parent,
                           std::initializer_list<std::pair<QString, QWidget *>> rows);

// For a dialog's eventFilter: Return or Enter pressed in one of the edits of chain moves the focus
// to the next one; in the last it calls atLast. True when the event was such a key press.
bool handleReturn(QObject *watched, QEvent *event, std::initializer_list<QLineEdit *> chain,
                  const std::function<void()> &atLast);

// The new password of edit, stripped, when it has at least 8 characters and repeat holds the
// same (blanks around it do not count either), and every character is one of Latin-1 (umlauts
// and accents, but no "€": the key is made of Latin-1 bytes). Otherwise an empty string, and the
// caption of dialog says what is wrong: tooShortCaption, the character refused, or that the two
// differ.
QString confirmedNewPassword(QDialog *dialog, const QLineEdit *edit, const QLineEdit *repeat,
                             const QString &tooShortCaption);

} // namespace PasswordFields
