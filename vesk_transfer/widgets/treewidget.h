// P5::TreeWidget and P5::TreeView: item views that report clicks and keys as signals.
#pragma once

#include <QStringList>
#include <QTreeView>
#include <QTreeWidget>

class QAction;
class QHelpEvent;
class QMenu;

namespace P5 {

// A QTreeWidget that reports right clicks, double clicks and the keys Return, Space and F2 with
// the item concerned, shows the whole row as tool tip when it does not fit, and can offer a
// column menu that shows and hides the columns 1..n and then sizes a given widget (not owned) to
// the visible columns. The column menu is owned by the tree.
class TreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TreeWidget(QWidget *parent = nullptr);
    ~TreeWidget() override;

    // Titles of the tree columns 1 to n; column 0 is never hidden.
    void setColumnsPopup(const QStringList &titles, QWidget *widgetToAdjust);
    QMenu *columnsMenu() const { return m_columnMenu; }
    QAction *allColumnsAction() const { return m_allAction; }
    QTreeWidgetItem *lastItem() const { return m_lastItem; }

signals:
    void rightClicked(const QPoint &globalPos);
    void rightClicked(const QPoint &globalPos, QTreeWidgetItem *item);
    void pressedReturn(QTreeWidgetItem *item, int column);
    void pressedSpace(QTreeWidgetItem *item, int column);
    void pressedF2(QTreeWidgetItem *item, int column);
    void mouseDoubleClicked(QTreeWidgetItem *item);
    void sendWidth(int width);

public slots:
    void popup(const QPoint &pos);
    void showCol(QAction *action);
    void setParentAdjustSize();

protected:
    bool event(QEvent *event) override;
    // Tool-tip requests arrive at the viewport; they take the same path as in event().
    bool viewportEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyWidth(int width);
    bool showRowTip(QHelpEvent *event);

    QTreeWidgetItem *m_lastItem = nullptr;
    QMenu *m_columnMenu = nullptr;
    QAction *m_allAction = nullptr;
    QWidget *m_widgetToAdjust = nullptr;
    QStringList m_titles;
};

// A QTreeView that reports a context-menu request with the view's current index.
class TreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit TreeView(QWidget *parent = nullptr);
    // Created on the first call, owned by the view.
    QMenu *menu();

signals:
    void rightClicked(const QPoint &globalPos, const QModelIndex &current);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QMenu *m_menu = nullptr;
};

} // namespace P5
