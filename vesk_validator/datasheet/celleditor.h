// DATA::CellEditor: the rich-text editor that a data-sheet widget lays over the cell being
// edited (and the optional second editor beside the sheet); DATA::SpecButton: one button of the
// special-character panel of its context menu.
#pragma once

#include <QPointer>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QTextCharFormat>
#include <QTextEdit>
#include <functional>

class QMenu;
class QAction;
class QMainWindow;
class QToolBar;

namespace P5 {
class VBox;
}

namespace DATA {

class Widget;
class CellListView;

// The editor knows the cell it edits (row, column, tree level, column type) and adapts keys,
// mouse and painting to the type: number, price and date columns take only fitting keys; combo,
// check and icon-list columns take none; combo and icon-list cells open the value list. The
// in-place editor (object name "CellEditor") is made and driven by its widget, which writes every
// change into the cell; the second editor ("CellSecondEditor") writes back itself through
// sendDocText(). The value list and the context menu are Qt children of the editor.
class CellEditor : public QTextEdit
{
    Q_OBJECT

public:
    // The in-place editor of `owner`, which is also its parent.
    explicit CellEditor(Widget *owner);
    // A second editor of `owner` placed by the host under `parent`.
    CellEditor(QWidget *parent, Widget *owner);

    void setRow(int row) { m_row = row; }
    int row() const { return m_row; }
    void setColumn(int column) { m_column = column; }
    int column() const { return m_column; }
    void setLevel(int level) { m_level = level; }
    int level() const { return m_level; }
    int setColumnType(int type) { return m_columnType = type; }
    int columnType() const { return m_columnType; }
    void setSourceMode(bool on) { m_sourceMode = on; }
    bool sourceMode() const { return m_sourceMode; }
    bool isInPlace() const { return m_inPlace; }
    Widget *owner() const { return m_owner; }
    QRect inputButtonRect() const { return m_inputButtonRect; }
    CellListView *valueList() const { return m_valueList; }
    QMenu *contextMenu() const { return m_contextMenu; }
    P5::VBox *specialCharPanel() const { return m_specialCharPanel; }

    // The special characters in the order of the panel (49; the panel shows the first 40).
    static QString specialCharacters();

    // Opens the value list under the editor (in-place editor of a widget only).
    void showValueList(const QStringList &values, const QList<QPixmap> &icons);
    void openInputHelper(int columnType);
    // Makes this editor the second editor of w.
    void attachToWidget(Widget *w);

    // --- Rich-text formatting (celleditorformat.cpp) -------------------------------------------
    // The shared tool bars "Format" and "Schriftformat", built once under `parent` and wired to
    // this editor and its owner's in-place editor; later calls return at once while they live.
    void createFormatToolBar(QWidget *parent);
    static QToolBar *formatToolBar();
    static QToolBar *fontToolBar();
    // Style and alignment actions back to plain left text; with w its font in the two boxes.
    // Nothing while the tool bars do not exist.
    static void resetFormatToolBar(Widget *w);
    void mergeFormatOnWordOrSelection(const QTextCharFormat &format);
    static void fontChanged(const QFont &font);
    static void colorChanged(const QColor &color);
    static void alignmentChanged(Qt::Alignment alignment);

    // --- Input helpers and special characters (widgetinputs.cpp) -------------------------------
    // The one special-character tool bar (made once; later calls return it unchanged).
    QToolBar *createSpecialCharToolBar(QWidget *parent);
    // The special characters on tool bars "Sonderzeichen1" to "Sonderzeichen6" of the window
    // (9 on the first, 8 on each further one); made once for the process.
    void addSpecialCharToolBars(QMainWindow *window, Qt::ToolBarArea area, bool lineBreak);
    static QToolBar *specialCharToolBar();
    static QList<QToolBar *> specialCharToolBars();

signals:
    void contentChanged(DATA::Widget *owner, int row, int column, int level, const QString &text);

public slots:
    void sendDocText();
    void contentChanged();
    void highlightCurrentLine();
    void setDocText(const QString &text);
    void setDocText(int, int) {}
    void setSpecialCharacters(const QString &text);
    void setSpecialCharactersM(const QString &text);
    void doNotHide() { m_noHide = true; }
    void synchronizeTextCursor();

    // Formatting of rich-text cells; without an enabled format tool bar they leave the text
    // unchanged (celleditorformat.cpp).
    void textBold();
    void textUnderline();
    void textItalic();
    void textFamily(const QString &f);
    void textSize(const QString &p);
    void textStyle(int styleIndex);
    void textColor();
    void textAlign(QAction *a);
    void currentCharFormatChanged(const QTextCharFormat &format);
    void cursorPositionChanged();

private slots:
    void controlPrice() {}
    void controlDate();
    void setInputDate();
    void setInputFile();
    void setInputDir();
    void setInputFileRel();
    void setInputDirRel();
    void setInputColor();
    void setInputFont();
    void setInputTextLayout() {}

protected:
    bool event(QEvent *e) override { return QTextEdit::event(e); }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        return QAbstractScrollArea::eventFilter(o, e);
    }
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void setUpCommon();
    int typeOfColumn(int column) const;
    bool typeTakesNoKeys() const;
    // Passes a mouse event on to QTextEdit, at the unzoomed position when zoomed.
    void passMouseEvent(QMouseEvent *event);
    void setWholeText(const QString &text);
    // Input helpers (widgetinputs.cpp): back into sight with the focus after a dialog.
    void showAfterInput();
    QToolBar *newSpecialCharToolBar(QWidget *parent, const QString &title, int from, int count);
    // Formatting: the editor the style slots act on, and the one alignment acts on.
    CellEditor *formatTarget();
    CellEditor *alignTarget();
    void wireFormatSignals();
    void connectFormatBars();
    // Bold, italic or underline as the action's check state on the target's word or selection.
    void styleFromAction(QAction *action, const std::function<void(QTextCharFormat &, bool)> &set);

    int m_row = -1;
    int m_column = -1;
    int m_level = 0;
    int m_columnType = 0;
    QPointer<Widget> m_owner; // a second editor may outlive its sheet
    bool m_inPlace = true;
    CellListView *m_valueList = nullptr;
    QStyleOptionComboBox comboOption;
    bool m_noHide = false;
    bool m_sourceMode = false;
    QRect m_inputButtonRect;
    P5::VBox *m_specialCharPanel = nullptr;
    QMenu *m_contextMenu = nullptr;
};

// A panel button showing one special character; clicked(QString) carries it.
class SpecButton : public QPushButton
{
    Q_OBJECT

public:
    SpecButton(const QString &text, QWidget *parent = nullptr);

signals:
    void clicked(const QString &text);

public slots:
    void sendText() { emit clicked(text()); }
};

} // namespace DATA
