// File-name rules of the PDF viewer: the start folder of its dialogs and safe names for the files
// it extracts from a document.
#pragma once

#include <QString>

namespace P5 {

// The desktop folder rule: the home path (or "C:/Windows" when it has fewer than 8 characters)
// without a trailing "/" or "\", followed by "/Desktop"; the application's folder when that is
// no existing folder. homePath empty means the user's home.
QString desktopStartFolder(const QString &homePath = QString());

// A font name from a PDF made fit to be part of a file name in a chosen folder: every character
// other than a letter, a digit, "+", "-" and "_" becomes "_" (so no separator, no "..", no
// drive letter), at most 64 characters; "font" when nothing is left.
QString safeFontFileStem(const QString &fontName);

// A folder name as chosen in a dialog, without a trailing "/" or "\" (unless it is one character).
QString withoutTrailingSeparator(const QString &folder);

} // namespace P5
