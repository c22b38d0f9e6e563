// P5::PopupWidget: a pop-up window in which an owner places its own buttons.
#pragma once

#include <QMenu>

namespace P5 {

// A menu without entries of its own, shown as a pop-up; the calendar's month list lives in one.
class PopupWidget : public QMenu
{
    Q_OBJECT
public:
    explicit PopupWidget(QWidget *parent = nullptr);
};

} // namespace P5
