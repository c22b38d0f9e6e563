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
    const CellEditorKeys::Key key = CellEditorKeys::classify(event);
    if ((key == CellEditorKeys::Down || key == CellEditorKeys::Up)
        && (listOpen || event->modifiers() & Qt::AltModifier))
        return false;
    if (!CellEditorKeys::emitLeavingSignal(this, key))
        return false;
    event->accept();
    return true;
}

bool PComboTableItem::event(QEvent *e)
{
    if (QKeyEvent *tab = CellEditorKeys::tabPress(e); tab && handleLeavingKey(tab))
        return true;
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

#include "moc_pcombotableitem.cpp"
