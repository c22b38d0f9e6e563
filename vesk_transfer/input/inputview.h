// P5::InputView: the form widget of the transfer program, painted lines of labelled values.
#pragma once

#include "fielddef.h"

#include <QFrame>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QRect>
#include <QStyleOption>

class QScrollBar;

namespace P5 {

class ComboBox;
class DataStruct;
class Edit;
class TableData;

// Shows the fields of a DataStruct as labelled lines grouped under their section titles and edits
// one record: row 0 of a TableData, one text cell per field in field order (choice fields hold
// the chosen index, check fields an integer). Only the current line carries a widget: the shared
// Edit or ComboBox; every other line is painted. Several views may share a record; the last view
// that lets go of it deletes it with the view's DataStruct. Deletes itself when closed.
// Lines are laid out at resize time: set definitions and record before the view is first shown.
class InputView : public QFrame
{
    Q_OBJECT
public:
    explicit InputView(QWidget *parent = nullptr, const QFont *font = nullptr);
    ~InputView() override;

    DataStruct *dataStruct() const { return m_dataStruct; }
    TableData *tableData() const { return m_tableData; }
    void setDataStruct(DataStruct *dataStruct);
    // A new definition of only the named fields (by dbname), sections kept; owned by the view.
    void setDataStructSubset(DataStruct *source, const QStringList &dbNames);
    // Attaches the record; with fill a short row 0 is padded with empty texts.
    void setTableData(TableData *data, bool fill);
    void fillMissingValues();
    void useDataOf(const InputView *other);

    void setText(const QString &labelSuffix) { m_labelSuffix = labelSuffix; }
    void setAdjustWidth(bool adjust) { m_adjustWidth = adjust; }
    void setSeparatorsVisible(bool visible) { m_separatorsVisible = visible; }
    void setColumnWidth(int width) { m_columnWidth = width; }
    int lineCount() const;
    void layoutLines();
    void scrollToTitle(int title);
    void ensureLineVisible(int line);

    // Stored procedures that receive the record (read by the form window).
    QString insertProcedure() const { return m_insertProcedure; }
    QString updateProcedure() const { return m_updateProcedure; }
    void setInsertProcedure(const QString &name) { m_insertProcedure = name; }
    void setUpdateProcedure(const QString &name) { m_updateProcedure = name; }

    // Makes an editable line current and puts the matching editor on it.
    void setFocusLine(int line);
    void clearFocusLine();
    // Completes a date or price typed on the editor's line and stores it in the record, as
    // leaving the line does; the editor then shows the stored value.
    void completeEditedLine();
    // Escape in the line editor: the line gets back the value it had when the editor came to
    // it, as Escape takes back typing everywhere in the suite.
    void restoreEditedLine();
    // The first editable date or price line whose value the form cannot store (a date that is
    // none, a price that is no number), -1 when there is none; reason names the line and value.
    int firstInvalidLine(QString *reason = nullptr) const;
    // Puts the record's value of the editor's line back into the editor (after the record was
    // loaded or cleared underneath it) without storing the text the editor held before.
    void showRecordInEditor();
    // The value of the field with that dbname: the entry text of a choice line (its index with
    // asIndex; the stored text when the index lies outside the list), "true"/"false" for a check
    // line, the stored text otherwise; "" when there is no such field.
    QString fieldValue(const QString &dbName, bool asIndex = false) const;

    int currentLine() const { return m_currentLine; }
    int currentTitle() const { return m_currentTitle; }
    int scrollPos() const { return m_scrollPos; }
    QRect lineRect(int line) const { return m_lineRects.value(line); }
    QRect labelRect(int line) const { return m_labelRects.value(line); }
    QRect valueRect(int line) const { return m_valueRects.value(line); }
    QList<QRect> buttonRects() const { return m_buttonRects; }
    QList<QPair<int, int>> titleRows() const { return m_titleRows; }
    Edit *edit() const { return m_edit; }
    ComboBox *combo() const { return m_combo; }
    QScrollBar *scrollBar() const { return m_scrollBar; }
    int lineHeight() const { return m_lineHeight; }
    // The text painted as the value of a line (choice entries resolved, passwords masked).
    QString shownValue(int line) const;
    // Texts of choice lines read from a settings file that are no entry of their list, by line:
    // shown and saved as they are (also one that reads as a number) while the record holds them.
    // Choosing an entry on the line, or clearing the form, ends that.
    void setKeptTexts(const QHash<int, QString> &texts) { m_keptTexts = texts; }
    QHash<int, QString> keptTexts() const { return m_keptTexts; }
    bool holdsKeptText(int line) const;

signals:
    void titleChanged(int title);

public slots:
    void setFocusCurrentLine();
    void gotoTitel(int title);
    void clearAllValues(bool bClearReadOnly = false);

private slots:
    void updateValue(const QString &text, int line);
    void updateValue(const QString &text);
    void updateValue(int index);
    void setValueWithButton(int kind, int line);
    void upDown(QKeyEvent *event);
    void setFocusNextLine();
    void setFocusPrevLine();
    void setFocusNextTitle();
    void setFocusPrevTitle();
    void vBarValueMoved(int value);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    FieldDef field(int line) const;
    bool editable(int line) const;
    int nextEditable(int from, int step) const;
    void makeCurrent(int line);
    void storeLeftValue(int line);
    void drawTitle(QPainter &p, int title, int firstLine);
    void drawChooserButton(QPainter &p, const QRect &value, const FieldDef &def);
    bool parentIsScroll() const;

    QString m_insertProcedure;
    QString m_updateProcedure;
    QStyleOptionFrame m_frameOption;
    QStyleOptionComboBox m_comboOption;
    QScrollBar *m_scrollBar = nullptr;
    int m_scrollBarWidth = 16;
    int m_scrollPos = 0;
    bool m_separatorsVisible = true;
    QList<int> m_labelWidths;
    QList<QPair<int, int>> m_titleRows;
    QMap<int, QRect> m_lineRects;
    QMap<int, QRect> m_labelRects;
    QMap<int, QRect> m_valueRects;
    bool m_rebuildButtons = true;
    QList<QRect> m_buttonRects;
    QList<FieldDef> m_buttonFields;
    QList<int> m_columnStarts;
    int m_linesPerColumn = 1;
    int m_columnCount = 1;
    int m_contentHeight = 0;
    int m_minimumContentWidth = 0;
    DataStruct *m_dataStruct = nullptr;
    TableData *m_tableData = nullptr;
    bool m_inViewList = false; // entered in m_tableData's list of views (setTableData)
    bool m_adjustWidth = true;
    int m_labelGap = 6;
    int m_valueGap = 6;
    int m_lineHeight = 20;
    int m_columnWidth = 280;
    int m_currentLine = -1;
    QString m_editOriginal;    // the edited line's value when the line editor came to it
    int m_editOriginalLine = -1;
    QHash<int, QString> m_keptTexts;
    int m_currentTitle = -1;
    QString m_labelSuffix;
    Edit *m_edit = nullptr;
    ComboBox *m_combo = nullptr;
};

} // namespace P5
