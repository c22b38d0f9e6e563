// P5::CellListView: the popup list of choices under the cell editor of an editable table.
#pragma once

#include <QList>
#include <QPixmap>
#include <QStringList>
#include <QVarLengthArray>
#include <QWidget>

class QScrollBar;

namespace P5 {

// Draws its items itself, one below the other with half a line between them, as texts or as
// pictures; marks the item under the mouse or moved to with the keys, scrolls by whole items and
// reports the chosen text with textChanged. A Qt popup: Escape or a press outside closes it.
class CellListView : public QWidget
{
    Q_OBJECT
public:
    explicit CellListView(QWidget *parent);
    ~CellListView() override;

    void setItems(const QStringList &texts, int width, int maxHeight);
    void setItemsWithIcons(const QList<QPixmap> &pictures, const QStringList &texts, int width,
                           int maxHeight);
    void setCurrentText(const QString &text) { m_currentText = text; }
    QString currentText() const { return m_currentText; }
    void scrollToCurrent();

    QStringList items() const { return m_items; }
    int firstItem() const { return m_firstItem; }
    int lastFirstItem() const { return m_lastFirstItem; }
    int markedItem() const { return m_markedItem; }
    int lineHeight() const { return m_lineHeight; }
    int contentHeight() const { return m_contentHeight; }
    // Top of item i in list coordinates; itemTop(count) is the bottom of the last item.
    int itemTop(int i) const { return i >= 0 && i < m_itemTops.size() ? m_itemTops.at(i) : 0; }
    QScrollBar *verticalBar() const { return m_vBar; }

signals:
    void textChanged(const QString &text);

public slots:
    void vBarValueMoved(int value);

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void fill(int width, int maxHeight, bool blankForEmpty);
    void computeLineHeight();
    void setBarValue(int value);
    void choose();

    QStringList m_items;
    QList<QPixmap> m_icons;
    QString m_currentText = QLatin1String("");
    QScrollBar *m_vBar = nullptr;
    int m_vBarWidth = 16;
    int m_listWidth = 0;
    int m_lineHeight = 1;
    int m_halfLine = 0;
    int m_quarterLine = 0;
    QVarLengthArray<int, 256> m_itemTops;
    QList<int> m_lineOffsets;
    int m_contentHeight = 0;
    int m_firstItem = 0;
    int m_lastFirstItem = 0;
    int m_markedItem = -1;
};

} // namespace P5
