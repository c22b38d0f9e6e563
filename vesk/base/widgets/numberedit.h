// NumberEdit: a one-line entry field for whole numbers.
#pragma once

#include <QLineEdit>

class NumberEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit NumberEdit(QWidget *parent = nullptr);

signals:
    void pressedReturnKey();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
