// The grey of the practice program's work windows, their bars and boxes.
#pragma once

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace WindowGrey {

inline const QColor kColour(185, 180, 180);

// Whether the screen shows more than 256 colours; with fewer, windows keep the default palette.
inline bool manyColours()
{
    return QApplication::primaryScreen() && QApplication::primaryScreen()->depth() > 8;
}

// Fills w's background with the grey.
inline void paint(QWidget *w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, kColour);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

} // namespace WindowGrey
