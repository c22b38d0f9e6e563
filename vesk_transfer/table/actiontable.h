// P5::ActionTable: a menu action that shows one hidden column of a table view.
#pragma once

#include <QAction>
#include <QPointer>

namespace P5 {

class TableView;

class ActionTable : public QAction
{
    Q_OBJECT
public:
    ActionTable(TableView *view, int col, const QString &text, QObject *parent = nullptr);

    int column() const { return m_col; }

public slots:
    void showCol();

private:
    QPointer<TableView> m_view;
    int m_col;
};

} // namespace P5
