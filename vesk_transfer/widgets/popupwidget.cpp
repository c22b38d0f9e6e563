#include "popupwidget.h"

namespace P5 {

PopupWidget::PopupWidget(QWidget *parent)
    : QMenu(parent)
{
    setWindowFlags(Qt::Popup);
}

} // namespace P5
