#include "listfont.h"

#include <QApplication>

// Weak: the main window's settings module defines the same font for the program; where both are
// linked (the program), that one is the only one, so lists and the main window share one font.
__attribute__((weak)) QFont &listFont()
{
    // Starts as the application font; only meaningful once a QApplication exists.
    static QFont font = QApplication::font();
    return font;
}
