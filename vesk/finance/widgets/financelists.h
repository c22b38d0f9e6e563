// The list windows of the bookkeeping's imports and viewers, and the text of PDF advices.
#pragma once

#include "bookkeepingrow.h"

class PListEdit;

// Sets up the list with the given titles ("Datum" centred and sorted as a date, the amounts
// right-aligned) and fills it with the rows, the viewport hidden meanwhile; fits the columns.
void fillImportList(PListEdit *list, const Bookkeeping::Rows &rows,
                    const QStringList &titles = Bookkeeping::columnTitles());

// The text of the PDF's pages, each followed by a line feed; "" when it is no readable PDF.
QString financePdfText(const QString &path);
