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
// The value with "&", "'", '"', "<" and ">" written as entities, for element text and attribute
// values; everything else, line ends too, stays as it is.
QString escapeXmlValue(const QString &value);
// out += escapeXmlValue(value), without a copy of the value, when every character of the value is
// one XML allows: then -1. Otherwise nothing is written and the index of the first character XML
// does not allow is returned. With attribute, carriage return, tab and line feed are written as
// character references, since a reader turns literal ones in an attribute value into blanks.
int appendXmlEscaped(QString &out, const QString &value, bool attribute = false);
