#include "listfont.h"

#include "atomicwriter.h"

#include <QApplication>

QFont &listFont()
{
    // Starts as the application font; only meaningful once a QApplication exists.
    static QFont font = QApplication::font();
    return font;
}

bool writeListFontFile(const QFont &font, const QString &path, QString *error)
{
    return Platform::writeFileAtomically(path, font.toString().toLatin1(), error);
}
