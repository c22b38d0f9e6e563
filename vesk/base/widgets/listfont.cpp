#include "listfont.h"

#include <QApplication>

QFont &listFont()
{
    // Starts as the application font; only meaningful once a QApplication exists.
    static QFont font = QApplication::font();
    return font;
}
