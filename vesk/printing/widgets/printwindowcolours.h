// The background colour of the invoice printing windows and when they are coloured at all.
#pragma once

#include <QApplication>
#include <QColor>
#include <QScreen>

namespace PrintWindowColours {

inline const QColor kBackground(185, 180, 180);

// Whether the screen shows more than 256 colours; with fewer the windows keep the default palette.
inline bool manyColours()
{
    return QApplication::primaryScreen() && QApplication::primaryScreen()->depth() > 8;
}

} // namespace PrintWindowColours
