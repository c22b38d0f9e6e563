// The characters XML 1.0 allows in a document: #x9, #xA, #xD, #x20-#xD7FF, #xE000-#xFFFD and
// #x10000-#x10FFFF (a surrogate pair in UTF-16; a surrogate on its own is no character).
#pragma once

#include <QString>

// The index of the first UTF-16 unit of text that is no allowed character, or -1.
int firstInvalidXmlCharacter(const QString &text);
// The offending character at that index as "U+000B", for a message.
QString xmlCharacterCode(const QString &text, int index);
// A German message on a value with a character XML does not allow: the character, where it
// stands in the value and the field it belongs to.
QString invalidXmlCharacterMessage(const QString &field, const QString &value, int index);
// The text as it may stand between "<!--" and "-->": a line end, a control character or any other
// character XML does not allow becomes a blank (the comment stays one line and well-formed),
// "--" becomes "- -" and a "-" at the end is followed by a blank.
QString xmlCommentSafeText(const QString &text);
