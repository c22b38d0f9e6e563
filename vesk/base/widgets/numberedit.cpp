// NumberEdit: digits only, and the Return signal.
#include "numberedit.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>

NumberEdit::NumberEdit(QWidget *parent)
    : QLineEdit(parent)
{
    // The pattern also accepts an empty field and a lone "-", so readers of the text must expect
    // both.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d*")), this));
}

void NumberEdit::keyPressEvent(QKeyEvent *event)
{
    QLineEdit::keyPressEvent(event);
    // Return and the keypad's Enter count alike.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        emit pressedReturnKey();
}

#include "moc_numberedit.cpp"
