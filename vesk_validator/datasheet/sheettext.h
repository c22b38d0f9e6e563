// DATA::sheetSaveText: the text a data sheet is saved as.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace DATA {

class Sheet;

// The sheet as a tab-separated text: the titles (when given) as the first line, then the rows in
// the sheet's own order. Every line holds the first columnCount() cells (missing ones empty),
// each trimmed, joined by TAB; CR LF between lines, none after the last. Row 0 is left out when
// it equals the titles (the title line of a CSV file comes back as the first row); with padRows
// false so is every row that is empty once trimmed. An empty sheet gives the empty text.
QString sheetSaveText(const Sheet &sheet, const QStringList &titles, bool padRows);

// The same text as ISO 8859-1 bytes, written in one pass; false (and *bytes undefined) as soon as
// a character above U+00FF turns up, which the caller then encodes itself.
bool sheetSaveLatin1(const Sheet &sheet, const QStringList &titles, bool padRows,
                     QByteArray *bytes);

} // namespace DATA
