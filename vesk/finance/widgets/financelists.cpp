// The list windows of the bookkeeping.
#include "financelists.h"

#include "pdfreader.h"
#include "plistedit.h"
#include "ppdfview.h"

#include <QApplication>
#include <QFile>

// Fills a list with bookkeeping rows and reads the text out of PDF files. Titles and column rules
// are set before the first row goes in, and widths and heights are fitted once the last row is
// there.
void fillImportList(PListEdit *list, const Bookkeeping::Rows &rows, const QStringList &titles)
{
    list->setColumnTitles(titles);
    list->setColSortDate(Bookkeeping::Datum);
    list->setColAlignment(Bookkeeping::Datum, 68, 68);
    for (int dc : {int(Bookkeeping::BetragAvis), int(Bookkeeping::Gutschrift),
                   int(Bookkeeping::Lastschrift), int(Bookkeeping::Saldo)})
        list->setColAlignment(dc, 2, 2);
    list->removeAllLines();
    list->viewport()->hide();
    for (const Bookkeeping::Row &row : rows)
        list->addLine(row);
    list->viewport()->show();
    list->adjustAllColumnWidths();
    list->adjustAllRowHeights();
}

QString financePdfText(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened and one above kMaxPdfBytes both give an empty text, which
    // callers must take as "no text".
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPdfBytes)
        return QString();
    return PPdfView::documentText(file.readAll(), QApplication::activeWindow());
}
