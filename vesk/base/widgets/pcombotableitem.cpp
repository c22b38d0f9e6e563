// PComboTableItem: key signals of the choice editor.
#include "pcombotableitem.h"

#include "celleditorkeys.h"

#include <QAbstractItemView>
#include <QKeyEvent>

PComboTableItem::PComboTableItem(QWidget *parent)
    : QComboBox(parent)
{
}

bool PComboTableItem::close()
{
    hide();
    deleteLater();
    return true;
}

bool PComboTableItem::handleLeavingKey(QKeyEvent *event)
{
    // Up and Down belong to the list while it is open; Alt+Down opens it.
    const bool listOpen = view() && view()->isVisible();
    switch (CellEditorKeys::classify(event)) {
    case CellEditorKeys::Escape:
        emit pressedEscapeKey();
        break;
    case CellEditorKeys::Down:
        if (listOpen || event->modifiers() & Qt::AltModifier)
            return false;
        emit pressedDownKey();
        break;
    case CellEditorKeys::Up:
        if (listOpen || event->modifiers() & Qt::AltModifier)
            return false;
        emit pressedUpKey();
        break;
    case CellEditorKeys::OnlyTab:
        emit pressedOnlyTabKey();
        break;
    case CellEditorKeys::OnlyReturn:
        emit pressedOnlyReturnKey();
        break;
    case CellEditorKeys::ShiftTab:
        emit pressedShiftTabKey();
        break;
    case CellEditorKeys::None:
        return false;
    }
    event->accept();
    return true;
}

bool PComboTableItem::event(QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(e);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && handleLeavingKey(key))
            return true;
    }
    return QComboBox::event(e);
}

void PComboTableItem::keyPressEvent(QKeyEvent *event)
{
    if (!handleLeavingKey(event))
        QComboBox::keyPressEvent(event);
}

void PComboTableItem::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    // Opening the list moves the focus into the pop-up; that is no leaving of the editor.
    if (event->reason() != Qt::PopupFocusReason)
        emit lostFocus();
}
