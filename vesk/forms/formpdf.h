// The PDF of a form: its lines as label and value cells in columns, pages of A4 portrait.
#pragma once

#include "formoutput.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace FormPdf {

// Draws the lines in columns of label and value cells under their group headings (repeated at
// the top of every column), with the title above every page when not empty and "p/N" at the
// bottom right of every page. rowHeight is the row height in points. pages receives the count.
QByteArray write(const QList<FormOutputLine> &lines, const QString &title, double rowHeight,
                 int *pages = nullptr);

} // namespace FormPdf
