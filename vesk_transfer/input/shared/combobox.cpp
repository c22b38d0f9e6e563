/*
 * Sorts the keys and clicks of a selection box into signals for its owner. event() passes a key
 * press straight to keyPressEvent(), which reports it as a named signal, hands it out through
 * sendKey() or leaves it to QComboBox. The append methods insert at the end and then call
 * fitPopupWidth(), which measures the texts anew.
 */
#include "combobox.h"
#include "navigationkeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>

namespace P5 {

ComboBox::ComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(false);
    setPalette(QApplication::palette());
    // textActivated reports a choice made by the user, not a change of the current item by code.
    connect(this, &QComboBox::textActivated, this, &ComboBox::activate);
}

void ComboBox::addItem(const QString &text, const QVariant &userData)
{
    insertItem(count(), text, userData);
    fitPopupWidth();
}

void ComboBox::addItem(const QIcon &icon, const QString &text, const QVariant &userData)
{
    insertItem(count(), icon, text, userData);
    fitPopupWidth();
}

void ComboBox::addItems(const QStringList &texts)
{
    insertItems(count(), texts);
    fitPopupWidth();
}

void ComboBox::fitPopupWidth()
{
    // The default -1 gives 1200, while 0 is a valid limit and leaves the box's own width to
    // decide.
    const int limit = (m_maxPopupWidth >= 0 && m_maxPopupWidth <= 1200) ? m_maxPopupWidth : 1200;
    // With a limit of 200 and a box 300 wide, upper is 300, so the list does not become narrower
    // than the box.
    const int upper = qMax(limit, width());
    int wanted = width();
    const QFontMetrics fm(view()->font());
    for (int i = 0; i < count(); ++i)
        wanted = qMax(wanted, fm.horizontalAdvance(itemText(i)) + 30);
    view()->setMinimumWidth(qMin(wanted, upper));
}

QStringList ComboBox::items() const
{
    QStringList texts;
    for (int i = 0; i < count(); ++i)
        texts << itemText(i);
    return texts;
}

void ComboBox::activate(const QString &)
{
    // The text comes from the current item, not from the argument, so a direct call of the slot
    // reports the selection too.
    emit activated(currentText(), this);
}

bool ComboBox::event(QEvent *event)
{
    // Tab and Backtab must not reach the focus chain: every key goes to keyPressEvent.
    if (event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent *>(event));
        return true;
    }
    return QComboBox::event(event);
}

void ComboBox::mousePressEvent(QMouseEvent *event)
{
    emit clicked();
    QComboBox::mousePressEvent(event);
}

void ComboBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit doubleClicked(currentText());
    // The QWidget version calls mousePressEvent(), so clicked() follows doubleClicked() here.
    QWidget::mouseDoubleClickEvent(event);
}

void ComboBox::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Arrow keys of the number pad carry an extra modifier; without this mask Ctrl with them would
    // not equal Qt::ControlModifier.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (key) {
    case Qt::Key_PageUp:
        emit pressedPageUp();
        return;
    case Qt::Key_PageDown:
        emit pressedPageDown();
        return;
    case Qt::Key_Escape:
        emit pressedEscapeKey();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit pressedTabKey();
        emit pressedReturnKey();
        return;
    case Qt::Key_F3:
        emit pressedF3Key();
        return;
    // Returning here also keeps QComboBox from opening its list on F4.
    case Qt::Key_F4:
        emit pressedF4Key();
        return;
    case Qt::Key_F5:
        emit pressedF5Key();
        return;
    case Qt::Key_F6:
        emit pressedF6Key();
        return;
    default:
        break;
    }
    if (emitTabAndCtrlKeys(this, key, mods))
        return;
    // Ctrl+Up and Ctrl+Down were consumed above. The event lives only while it is delivered, so a
    // receiver must use it during the emit.
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        emit sendKey(event);
        return;
    }
    QComboBox::keyPressEvent(event);
}

void ComboBox::paintEvent(QPaintEvent *event)
{
    QComboBox::paintEvent(event);
}

} // namespace P5

#include "moc_combobox.cpp"
