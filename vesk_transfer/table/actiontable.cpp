/*
 * A triggered action unhides its one column in the table view; once the view is destroyed, the
 * guarded pointer makes this a no-op.
 */
#include "actiontable.h"

#include "tableview.h"

namespace P5 {

ActionTable::ActionTable(TableView *view, int col, const QString &text, QObject *parent)
    : QAction(text, parent)
    , m_view(view)
    , m_col(col)
{
    connect(this, &QAction::triggered, this, &ActionTable::showCol);
}

void ActionTable::showCol()
{
    if (m_view)
        m_view->setColumnHidden(m_col, false);
}

} // namespace P5

#include "moc_actiontable.cpp"
