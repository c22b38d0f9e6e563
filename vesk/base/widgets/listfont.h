// The font of lists, trees and forms, shared by the whole practice program. The main window sets
// it at start-up and changes it with its zoom slots; lists and forms read it when they are made.
#pragma once

#include <QFont>
#include <QString>

QFont &listFont();

// Writes the font as the file "font" of the program folder holds it; false (and *error) when
// the file could not be written whole, the old one then stays.
[[nodiscard]] bool writeListFontFile(const QFont &font, const QString &path, QString *error = nullptr);
