// The report of a schema validator window, shared by the practice and the transfer programs: the
// HTML pages of the report pane, the error lines a report names and the item an error names.
#pragma once

#include <QList>
#include <QString>

namespace XmlReport {

// The greenish page of a valid file: its name and its full path, shown as they are written.
QString validPage(const QString &xmlFile);
// The decoration of a reddish page's headline: with "error.png" in the working folder a
// two-cell table with the picture left of the headline, otherwise a paragraph (false: nothing).
QString headlineStart(bool paragraphWithoutPicture = true);
QString headlineEnd(bool paragraphWithoutPicture = true);
// The reddish page "nicht valide" followed by the message (HTML, the validators' texts in it
// already escaped).
QString invalidPage(const QString &message);

// The 1-based line numbers that follow each "Zeile: " of the message, as 0-based editor lines in
// the order they appear; pieces without a number (or with 0) are skipped.
QList<int> errorLines(const QString &message);
// The number before the first "," of the text, -1 when it is no number.
int leadingNumber(const QString &text);
// The name quoted after "tag '", "element '" or "value '" (the first of these keys found in this
// order); to the end of the text when the quote is not closed; empty when no key occurs.
QString namedItem(const QString &text);

// The status line of the editor cursor (0-based line and index).
QString cursorStatus(int line, int index);

} // namespace XmlReport
