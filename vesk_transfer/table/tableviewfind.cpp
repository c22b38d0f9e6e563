// Find in a P5::TableView: the current column, forward or backward from the current row.
#include "tableview.h"

#include "message.h"
#include "tablemodel.h"

#include <QScrollBar>

namespace P5 {

// Looks for a text in one column of the model and makes the first hit the current cell. The public
// functions all end in search(), which lists the view rows in visiting order, tests them in turn
// and passes a hit to goToRow() to be marked and scrolled to. Since a hit becomes the current row,
// calling again with the default arguments goes on to the next one.
int TableView::findText()
{
    return findForward(m_textToFind);
}

int TableView::findTextRev()
{
    return findBackward(m_textToFind);
}

int TableView::findForward(const QString &text, int row, int col)
{
    return search(text, row, col, true);
}

int TableView::findBackward(const QString &text, int row, int col)
{
    return search(text, row, col, false);
}

int TableView::search(const QString &text, int row, int col, bool forward)
{
    // Blank text is refused, but a text with outer blanks is searched for as it stands, blanks
    // included.
    if (!m_model || m_model->visibleRowCount() <= 0 || text.trimmed().isEmpty())
        return -1;
    const int rows = m_model->visibleRowCount();
    int column = col;
    if (column < 0) {
        column = m_currentCol >= 0 ? m_currentCol : 0;
        if (forward && m_currentCol < 0)
            m_currentCol = 0;
    }
    const QString lowerText = text.toLower();
    auto matches = [&](int r) {
        const QString cell = m_model->value(r, column);
        return cell.indexOf(text) >= 0 || cell.toLower().contains(lowerText);
    };

    QList<int> order;
    if (forward) {
        // The start row comes last, so a lone hit there is still found: from row 2 of 5 the order
        // is 3, 4, 0, 1, 2.
        const int s = row >= 0 ? row + 1 : (m_currentRow >= 0 ? m_currentRow + 1 : 0);
        if (s < rows) {
            for (int r = s; r < rows; ++r)
                order.append(r);
            for (int r = 0; r < s; ++r)
                order.append(r);
        } else {
            for (int r = 0; r < rows; ++r)
                order.append(r);
        }
    } else {
        int s;
        if (row >= 0)
            s = row - 1;
        else if (m_currentRow >= 0)
            s = m_currentRow - 1;
        else
            s = 0;
        // Going back from row 0 wraps to the last row; without a start row s stays 0 and row 0 is
        // tested first.
        if (s == -1 && (row >= 0 || m_currentRow >= 0))
            s = rows - 1;
        s = qMin(s, rows - 1);
        for (int r = s; r >= 0; --r)
            order.append(r);
        for (int r = rows - 1; r > s; --r)
            order.append(r);
    }

    for (int r : qAsConst(order)) {
        if (matches(r)) {
            m_currentCol = column;
            goToRow(r);
            emit searchTextFound(r, m_currentCol, this);
            return r;
        }
    }

    auto *notice = new Message(nullptr);
    notice->setAttribute(Qt::WA_DeleteOnClose); // nobody else keeps it
    notice->setButtonTexts(0);
    notice->parseTags(QStringLiteral("<info>Der Text:<br><br>'") + text.toHtmlEscaped()
                      + QStringLiteral("'<br><br>ist in der Spalte '")
                      + m_headerTitles.value(column).toHtmlEscaped()
                      + QStringLiteral("' nicht zu finden."));
    notice->show(4000);
    return -1;
}

void TableView::goToRow(int row)
{
    if (!m_model || row < 0 || row >= m_model->visibleRowCount())
        return;
    m_currentRow = row;
    if (m_currentCol < 0)
        m_currentCol = 0;
    m_markedRows = {row};
    if (row > m_firstRow && row < m_endRow) {
        repaint();
        return;
    }
    repaint();
    // From m_endRow on, the top moves only as far as firstRowShown() says; a row at or above the
    // top becomes the top row itself.
    if (row >= m_endRow) {
        const int f = firstRowShown(row);
        if (f > m_firstRow) {
            m_firstRow = f;
            m_vBar->setValue(f);
        }
    } else {
        m_firstRow = row;
        m_vBar->setValue(row);
    }
}

} // namespace P5
