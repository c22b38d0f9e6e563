// PColorEdit: the entry field for one colour component (0 to 255).
#pragma once

#include <QLineEdit>

// Takes digits and the editing keys Backspace, Delete, Left, Right, Home and End, nothing else.
// A digit that would make the value 256 or more is refused; typing over a selection removes the
// selection first.
class PColorEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit PColorEdit(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
