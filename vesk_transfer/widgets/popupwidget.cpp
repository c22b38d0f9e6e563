/*
 * Gives a QMenu plain pop-up window flags, to hold an owner's widgets.
 */
#include "popupwidget.h"

namespace P5 {

PopupWidget::PopupWidget(QWidget *parent)
    : QMenu(parent)
{
    setWindowFlags(Qt::Popup);
}

} // namespace P5

#include "moc_popupwidget.cpp"
