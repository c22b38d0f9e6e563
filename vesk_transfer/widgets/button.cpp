/*
 * Implements a push button whose text colour follows hover and focus and whose click is passed on
 * with attached data. Both constructors end in init, which connects the inherited clicked signal
 * to sendClicked; that emits the four overloads in a row, so a slot connected to several of them
 * runs once for each.
 */
#include "button.h"

namespace P5 {

void setButtonTextColor(QWidget *widget, const QColor &color)
{
    // palette() gives a copy, so the change counts only once it is set again.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Active, QPalette::ButtonText, color);
    widget->setPalette(palette);
}

Button::Button(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    init();
}

Button::Button(const QIcon &icon, const QString &text, QWidget *parent)
    : QPushButton(icon, text, parent)
{
    init();
}

void Button::init()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Active, QPalette::ButtonText, QColor(80, 0, 0));
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(80, 0, 0));
    setPalette(palette);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // The overloads declared in Button hide the inherited clicked, hence the qualified name.
    connect(this, &QAbstractButton::clicked, this, &Button::sendClicked);
}

void Button::setFixedSize(int width, int height)
{
    setFixedWidth(width);
    setFixedHeight(height);
}

void Button::sendClicked()
{
    // Further emits follow on this object, so a directly connected slot must not delete the button
    // at once.
    emit clicked(m_firstObject, m_secondObject, m_clickText);
    emit clicked(m_firstObject, m_secondObject);
    emit clicked(m_firstObject, m_clickText);
    emit clicked(m_firstObject);
}

void Button::focusInEvent(QFocusEvent *event)
{
    QPushButton::focusInEvent(event);
    setButtonTextColor(this, QColor(255, 0, 0));
}

void Button::focusOutEvent(QFocusEvent *event)
{
    QPushButton::focusOutEvent(event);
    setButtonTextColor(this, QColor(80, 0, 0));
}

void Button::enterEvent(QEvent *event)
{
    QPushButton::enterEvent(event);
    setButtonTextColor(this, QColor(255, 0, 0));
}

void Button::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    setButtonTextColor(this, QColor(80, 0, 0));
}

} // namespace P5

#include "moc_button.cpp"
