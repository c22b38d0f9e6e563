// P5::CellEditor: the text editor an editable table lays over its current cell.
#pragma once

#include "fielddef.h"

#include <QPlainTextEdit>
#include <QStyleOptionComboBox>
#include <QStyleOptionFocusRect>

namespace P5 {

class CellListView;
class TableView;

// A frameless, word-wrapping QPlainTextEdit without scroll bars. It reads the column definitions
// and cell margins of its table view on every event: in the choice columns ("combo", "check",
// "iconlist") it takes no typing; "combo" and "iconlist" cells are drawn like a combo box and
// choose their value from the popup list. It hides itself when it loses the keyboard focus.
class CellEditor : public QPlainTextEdit
{
    Q_OBJECT
public:
    // The parent must be the table view whose cells are edited.
    explicit CellEditor(TableView *view);

    int row() const { return m_row; }
    int column() const { return m_column; }
    void setRow(int row) { m_row = row; }
    void setColumn(int column) { m_column = column; }

    // Opens the popup list under the editor with the texts, or with the pictures when given.
    void showList(const QStringList &texts, const QList<QPixmap> &pictures);
    CellListView *listView() const { return m_list; }

public slots:
    void highlightCurrentLine();

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    FieldDef fieldDef() const;
    int fieldType() const;
    bool isChoice() const;

    int m_row = -1;
    int m_column = -1;
    TableView *m_view;
    CellListView *m_list = nullptr;
    QStyleOptionComboBox m_comboOption;
    QStyleOptionFocusRect m_focusOption;
};

} // namespace P5
