// Small helpers the creation of XML files gets from the transfer window: medicament codes
// completed to a 13-digit GTIN, and the reasons for an encounter in the start-up language.
#pragma once

#include <QString>
#include <QStringList>

namespace P5 {

// Blanks removed; 8 digits get "7680" in front; 12 characters get the EAN-13 check digit (a
// character that is not a digit counts 0). Any other length, 13 included, gives "".
QString completeMedicamentEan(const QString &code);

// Code, text, code, text ... in the language of [Menus] "Sprache" of the settings file (first
// letter d, f or i; default "deutsch"), which is also written as "Sprache beim Start". The codes
// come from the file prefix + "_rfecode.txt" (tab-separated code and German, French, Italian
// text per line) and, when it gives none, from the built-in list.
QStringList readRfeCodes(const QString &settingsFile, const QString &filePrefix);

} // namespace P5
