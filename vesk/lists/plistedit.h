// PListEdit: the editable list, a PDataList whose cells are edited in place.
#pragma once

#include "pdatalist.h"

#include <QColor>
#include <QHash>

// Cells of editable columns are edited by double-click, F2 or Return; a click on a tick cell
// toggles it unless its row or column is read-only. Every row the user changes (or that setText
// writes) is recorded with its values before the first change, by key, so the record survives
// sorting, inserting and removing; changedLines() reports the recorded rows that now differ.
// The list's own context-menu handling does nothing: the window's menu is the only one.
class PListEdit : public PDataList
{
    Q_OBJECT
public:
    // The flag is handed to the base and has no effect. Without parent: a top-level window.
    explicit PListEdit(QWidget *parent = nullptr, bool flag = true, const char *name = nullptr);

    // Despite the name: true makes the column editable, false read-only.
    void setColNotEditable(int dc, bool editable);
    // A number column with n decimals in its editor; its cells are right-aligned.
    void setColDecimals(int dc, int decimals);
    void setColMaxLength(int dc, int length);
    void setColComboItems(int dc, const QStringList &items);
    void setCheckCol(int dc, bool checked);
    void setReadOnlyRows(const QList<int> &rows, const QColor &colour);
    void setReadOnlyCols(const QList<int> &dcs, const QColor &colour);

    void setAddLineOnDoubleClick(bool on) { m_addLineOnDoubleClick = on; }
    // Both switches set one flag: setNoNewLines(b) is setNewLinesAllowed(!b).
    void setNoNewLines(bool on) { m_newLinesAllowed = !on; }
    void setNewLinesAllowed(bool allowed) { m_newLinesAllowed = allowed; }
    bool newLinesAllowed() const { return m_newLinesAllowed; }
    void setNoSorting(bool on) { m_noSorting = on; }

    // Sets a tick cell and its text "1" or "0" unless the row or column is read-only. Not
    // recorded as a change.
    void setChecked(int row, int dc, bool checked);
    bool isChecked(int row, int dc) const;

    // Inserts a row before an existing row; missing values are "", dates converted as addLine.
    bool insertLine(int row, const QStringList &values);

    // The rows recorded as changed whose values differ from those before their first change (and
    // every row after setAllLinesChanged), in row order.
    QList<int> changedLines() const;
    void clearChangedLines();
    void setAllLinesChanged();

    // Starts the editor of a cell when it is editable; false otherwise.
    bool editCell(int row, int dc);
    // Writes what stands in an open cell editor into its cell, as leaving the cell would, and
    // closes the editor. A window asks about unsaved changes only after this.
    void commitOpenEditor();

    using PDataList::setText;

public slots:
    // Writes the text into the current cell, records the row and emits changed(row, dc).
    void setText(const QString &text);
    // Appends an empty row and starts editing its first editable cell; nothing while new lines
    // are forbidden.
    void editNew();
    // Removes the selected rows from the bottom up; with warn it asks for each row first.
    void removeSelectedRows(bool warn = false);
    void sortColumn(int tableCol, bool ascending = true, bool wholeRows = true) override;

signals:
    void changed(int row, int dc);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // Writes a cell as the user's change: record, write, signal.
    void commitCell(int row, int dc, const QString &text);
    void recordRow(int row);

    struct Before {
        QStringList values;
        bool always = false; // set by setAllLinesChanged
    };
    QHash<QString, Before> m_changed; // by row key
    bool m_addLineOnDoubleClick = false;
    bool m_newLinesAllowed = true;
    bool m_noSorting = false;
};
