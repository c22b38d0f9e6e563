// Storage of the application's main widget.
#include "mainwidget.h"

#include <QPointer>
#include <QWidget>

namespace {
QPointer<QWidget> &mainWidget()
{
    static QPointer<QWidget> widget;
    return widget;
}
} // namespace

QWidget *applicationMainWidget()
{
    return mainWidget().data();
}

void setApplicationMainWidget(QWidget *widget)
{
    mainWidget() = widget;
}
