// The grey background of the invoice and response windows and of their bars.
#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

inline const QColor kSendingBackground(185, 180, 180);

inline void paintSendingBackground(QWidget *w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, kSendingBackground);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}
