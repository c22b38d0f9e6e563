// DATA::sheetSaveText: the text a data sheet is saved as.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace DATA {

class Sheet;

// The sheet as a tab-separated text: the titles (when given) as the first line, then the rows in
// the sheet's own order. Every line holds the first columnCount() cells (missing ones empty),
// and a row its further cells up to its last non-blank one; each cell as it stands (the first
// one without the leading tabs of its tree level), a tab or line break inside it written as a
// blank (a CR LF pair as one), the cells joined by TAB; CR LF between lines, none after the
// last. With withLevels a row's first cell keeps its leading tabs (its tree level). The row the
// sheet marks as its title line once more (Sheet::titleLineRow, a CSV file) is left out while it
// equals the titles; with padRows false so is every row that is empty once trimmed.
// With rows left out, the formulas' row references are written as the file numbers its rows.
// An empty sheet gives the empty text.
QString sheetSaveText(const Sheet &sheet, const QStringList &titles, bool padRows, bool withLevels);

// The same text as bytes of the 8-bit code page (Windows-1252, see Platform::ansiCodec), written
// in one pass; false (and *bytes undefined) as soon as a character turns up that the page lacks,
// which the caller then reports.
bool sheetSaveAnsi(const Sheet &sheet, const QStringList &titles, bool padRows, bool withLevels,
                   QByteArray *bytes);

} // namespace DATA
