// The editors of the two code lists of the settings menu: the reason-for-encounter codes
// (_rfecode.txt) and the reporting list (_reporting.txt).
#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

class QWidget;

namespace CodeListEditors {

// The rows the code editor shows: the records of _rfecode.txt (exactly four fields, a code that
// is not blank), or the eight built-in codes when the file gives none.
QList<QStringList> rfeRows();
// The rows of _reporting.txt: exactly two fields, at least one of them not blank.
QList<QStringList> reportingRows();
// The file text of rows: fields joined by tabs, rows by CR LF, nothing after the last.
QByteArray fileText(const QList<QStringList> &rows);

// "medkey RFE-Code Liste": on "Speichern" the rows, sorted by code (rows without code last), go
// into _rfecode.txt and the program reloads its list. True when saved.
bool editRfeCodes(QWidget *parent);
// "Meldungen Berichterstattung Liste": on "Speichern" the rows in table order go into
// _reporting.txt and the program reloads its list. True when saved.
bool editReportingList(QWidget *parent);

} // namespace CodeListEditors
