// DATA::CellListView: the popup value list of combo and icon-list cells.
#pragma once

#include <QPixmap>
#include <QStringList>
#include <QStyleOptionFocusRect>
#include <QVarLengthArray>
#include <QWidget>

class QScrollBar;

namespace DATA {

// The values of a combo or icon-list column in a popup below the cell editor. Entries equal to
// the editor's text are marked; the entry under the pointer or chosen by Up, Down, Home and End is
// highlighted, and a release, Return, Enter or Space on it emits textChanged and closes the list.
// The editor that opened it owns it and refills it on every opening.
class CellListView : public QWidget
{
    Q_OBJECT

public:
    explicit CellListView(QWidget *parent = nullptr);

    // Lays the entries out in a list `width` wide and at most maxHeight high.
    void setItems(const QStringList &values, int width, int maxHeight);
    // The same with one icon per entry; the shorter list is padded (null icons, empty texts).
    void setIconItems(const QList<QPixmap> &icons, const QStringList &values, int width,
                      int maxHeight);
    void setCurrentText(const QString &text) { currentText = text; }
    void scrollToCurrentText();

    QStringList itemTexts() const { return items; }
    int itemTop(int i) const { return itemTops.value(i); }
    int contentHeight() const { return m_contentHeight; }
    int lineHeight() const { return m_lineHeight; }
    int firstItem() const { return m_firstItem; }
    int maxFirstItem() const { return m_maxFirstItem; }
    int currentItem() const { return m_currentItem; }
    QScrollBar *verticalBar() const { return m_verticalBar; }
    // The entry that the focus frame is drawn on, -1 for none.
    int focusItem() const;
    // Whether the entry is drawn grey.
    bool isItemHighlighted(int i) const;

signals:
    void textChanged(const QString &text);

public slots:
    void vBarValueMoved(int value);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void layoutItems(int width, int maxHeight, bool emptyAsSpace);
    void choose();
    int indexOfCurrentText() const { return items.indexOf(currentText); }

    QStringList items;
    QString currentText;
    QList<QPixmap> icons;
    QScrollBar *m_verticalBar = nullptr;
    int scrollBarWidth = 16;
    QScrollBar *m_horizontalBar = nullptr;
    int scrollBarHeight = 16;
    QVarLengthArray<int, 256> itemTops;
    int m_firstItem = 0;
    int m_maxFirstItem = 0;
    int m_currentItem = -1;
    int m_contentHeight = 0;
    int listWidth = 0;
    int m_lineHeight = 0;
    QList<int> lineOffsets;
    QStyleOptionFocusRect focusOption;
};

} // namespace DATA
