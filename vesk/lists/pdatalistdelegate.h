// How a PDataList paints its cells and, for PListEdit, which editor a cell gets.
#pragma once

#include <QHash>
#include <QStyledItemDelegate>
#include <functional>

class PDataListModel;

// Paints with the program-wide list colours (marked rows keep their background and show the
// marked-text colour), wraps words only in the columns switched to word-break, and creates the
// cell editors: a choice for columns with items, a number editor for columns with decimals, a
// date editor (the key "H" enters today) for date columns, a line editor otherwise.
// The edited text goes to `commit` (row, data column, text), not straight into the model, so
// the editable list can record the row before it changes.
class PDataListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using Commit = std::function<void(int row, int dc, const QString &text)>;
    // Reads what was typed into a cell of one data column: the text the cell then holds. A
    // column with a reader takes its text from it alone, never from the number editor's own
    // rounding to the column's decimals (a list of amounts reads them as it saves them, so
    // "45.505" stays "45.505" for the save to refuse instead of being rounded first).
    using Reader = std::function<QString(const QString &typed)>;

    PDataListDelegate(PDataListModel *model, QObject *parent);
    void setCommit(Commit commit) { m_commit = std::move(commit); }
    void setReader(int dc, Reader reader) { m_readers.insert(dc, std::move(reader)); }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    PDataListModel *m_model;
    Commit m_commit;
    QHash<int, Reader> m_readers;
};
