// P5::TableEdit: the editable table of the transfer program.
#pragma once

#include "tableview.h"

namespace P5 {

class CellEditor;

// A table view that lays a one-cell editor over the current cell (double click or F2). Every
// change of the editor's text is written into the model at once: there is no commit step and no
// undo, so Escape and mouse clicks only close the editor. Tab, Backtab, Return and Alt+arrows move
// the editing to the next editable, shown cell; Space opens the choice list of a "combo" or
// "iconlist" column or toggles a "check" cell.
class TableEdit : public TableView
{
    Q_OBJECT
public:
    explicit TableEdit(QWidget *parent = nullptr);
    ~TableEdit() override;

    CellEditor *cellEditor() const { return m_editor; }

signals:
    void edited(int row, int column);
    void pressedEscape();

public slots:
    void edit(int row, int column);

private slots:
    void hideEditor();
    void updateDataSizeEditor();
    void editNextCell();
    void editPrevCell();
    void editDownCell();
    void editUpCell();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    TableView *createPane() override;
    // For a subclass that frees the column definitions before the view is gone.
    void deleteCellEditor();

private:
    int fieldType(int col) const;
    void connectEditor(bool on);
    void toggleCheck();
    void scrollDownTo(int row);
    void scrollUpTo(int row);
    int columnLeft(int col) const;

    CellEditor *m_editor = nullptr;
    QString m_editOriginal; // the cell's text when the editor opened on it
};

} // namespace P5
