// Syllable hyphenation of German text with libhyphen.
#pragma once

#include <QString>

namespace P5 {

// The text with the hyphen string at every hyphenation point the dictionary (a libhyphen
// pattern file in ISO 8859-1) finds. Only spaces separate words; every space and character of
// the text is kept. Punctuation at the ends of a word stays out of hyphenation, words of fewer
// than 4 letters are left alone, and so are words with characters outside Latin-1. The
// dictionary is loaded for this call only. On failure the result is empty and error (when
// given) holds the reason: "Lexikon nicht gefunden: " + the dictionary's absolute path, or
// "Hyphenation Fehler".
QString hyphenateText(const QString &text, const QString &dictionaryPath, const QString &hyphen,
                      QString *error);

} // namespace P5
