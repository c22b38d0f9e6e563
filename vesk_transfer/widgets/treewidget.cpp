/*
 * Extends QTreeWidget by a menu that switches columns, tips for rows that do not fit, and signals
 * for keys and clicks. Once setColumnsPopup has built the menu, a right click opens it in popup(),
 * and showCol recognises the chosen action by its text. The width then needed goes to applyWidth,
 * which resizes the given widget or emits sendWidth. Without column titles a right click reports
 * the item instead. TreeView is a separate, smaller view that only signals right clicks and keeps
 * a menu for its owner.
 */
#include "treewidget.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QToolTip>

namespace P5 {

namespace {
// These texts are also keys: showCol compares them and uses their lengths to cut out the title.
const QString kShowAll = QStringLiteral("Alle Spalten anzeigen");
const QString kHideAll = QStringLiteral("Alle Spalten verstecken");
const QString kEntryStart = QStringLiteral("Spalte '");
const QString kEntryEnd = QStringLiteral("'' umschalten");
constexpr int kExtraWidth = 40;
} // namespace

TreeWidget::TreeWidget(QWidget *parent)
    : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("P5TreeWidget"));
    setMouseTracking(true);
    // This policy makes Qt emit customContextMenuRequested, which popup() depends on.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &TreeWidget::popup);
    setTextElideMode(Qt::ElideNone);
    // Wrapped texts give rows of different heights.
    setUniformRowHeights(false);
    setWordWrap(true);
}

TreeWidget::~TreeWidget()
{
    delete m_columnMenu; // created without a Qt parent; the action is its child
}

// The titles stand for columns 1 to n; column 0 gets no entry and stays visible. They must differ
// from each other, since showCol looks a column up by its title. The old menu takes its actions
// with it.
void TreeWidget::setColumnsPopup(const QStringList &titles, QWidget *widgetToAdjust)
{
    m_widgetToAdjust = widgetToAdjust;
    delete m_columnMenu;
    m_columnMenu = new QMenu;
    m_allAction = new QAction(kShowAll, m_columnMenu);
    m_titles = titles;
    for (const QString &title : titles)
        m_columnMenu->addAction(kEntryStart + title + kEntryEnd);
    m_columnMenu->addSeparator();
    m_columnMenu->addAction(m_allAction);
    connect(m_columnMenu, &QMenu::triggered, this, &TreeWidget::showCol);
}

void TreeWidget::popup(const QPoint &pos)
{
    const QPoint global = viewport()->mapToGlobal(pos);
    if (!m_columnMenu || m_titles.isEmpty()) {
        m_lastItem = itemAt(pos);
        if (!m_lastItem)
            return;
        emit rightClicked(global);
        emit rightClicked(global, m_lastItem);
        return;
    }
    // One hidden column is enough to offer showing all; hiding all is offered only when none is
    // hidden.
    bool anyHidden = false;
    for (int i = 1; i <= m_titles.size(); ++i)
        anyHidden = anyHidden || isColumnHidden(i);
    m_allAction->setText(anyHidden ? kShowAll : kHideAll);
    m_columnMenu->popup(global);
}

void TreeWidget::showCol(QAction *action)
{
    const QString text = action->text();
    const int n = m_titles.size();
    if (text == kShowAll) {
        resizeColumnToContents(0);
        int w = columnWidth(0);
        for (int i = 1; i <= n; ++i) {
            setColumnHidden(i, false);
            resizeColumnToContents(i);
            w += sizeHintForColumn(i);
        }
        applyWidth(w + kExtraWidth);
        return;
    }
    if (text == kHideAll) {
        applyWidth(columnWidth(0) + kExtraWidth);
        // Covers the columns without a title in the menu, too.
        for (int i = 1; i < columnCount(); ++i)
            setColumnHidden(i, true);
        return;
    }
    // "Spalte 'Datum'' umschalten" has 26 characters; less 8 in front and 13 behind, 5 remain:
    // "Datum". As the third title it has index 2 and stands for column 3.
    const QString title = text.mid(kEntryStart.size(), text.size() - kEntryStart.size() - kEntryEnd.size());
    const int k = m_titles.indexOf(title);
    if (k < 0)
        return;
    const int c = k + 1;
    int w = sizeHintForColumn(0);
    resizeColumnToContents(0);
    for (int i = 1; i <= n; ++i) {
        if (!isColumnHidden(i)) {
            w += columnWidth(i);
            resizeColumnToContents(i);
        }
    }
    if (isColumnHidden(c)) {
        setColumnHidden(c, false);
        resizeColumnToContents(c);
        setColumnWidth(c, sizeHintForColumn(c));
        w += sizeHintForColumn(c);
    } else {
        // Read before hiding, because a hidden column has the width 0.
        w -= columnWidth(c);
        setColumnHidden(c, true);
    }
    applyWidth(w + kExtraWidth);
}

void TreeWidget::applyWidth(int width)
{
    if (m_widgetToAdjust) {
        // Fixing the width forces the widget to this size; 100 ms later setParentAdjustSize
        // loosens the limits to 60 and 5000 so that it can be resized again.
        m_widgetToAdjust->setFixedWidth(width);
        QTimer::singleShot(100, this, &TreeWidget::setParentAdjustSize);
    } else {
        emit sendWidth(width);
    }
}

void TreeWidget::setParentAdjustSize()
{
    // setColumnsPopup may have taken the widget away while the timer ran.
    if (!m_widgetToAdjust)
        return;
    m_widgetToAdjust->setMinimumWidth(60);
    m_widgetToAdjust->setMaximumWidth(5000);
}

bool TreeWidget::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QTreeWidget::event(event);
    return showRowTip(static_cast<QHelpEvent *>(event));
}

bool TreeWidget::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QTreeWidget::viewportEvent(event);
    return showRowTip(static_cast<QHelpEvent *>(event));
}

// Returns true in each case, so the base class does not show tips of its own.
bool TreeWidget::showRowTip(QHelpEvent *help)
{
    QEvent *event = help;
    // Mapped from the global position, because the event may come from the tree or from its
    // viewport.
    const QPoint pos = viewport()->mapFromGlobal(help->globalPos());
    QTreeWidgetItem *item = itemAt(pos);
    if (!item) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // Starts with the indentation; each visible column then counts with its text, but at most with
    // its own width. A left edge of 20, a text of 150 in a column of 100 and one of 50 in a column
    // of 80 need 20 + 100 + 50 = 170. With the extra 40 that is 210, so a tree 200 wide shows the
    // tip.
    int needed = visualItemRect(item).left();
    QStringList texts;
    for (int c = 0; c < columnCount(); ++c) {
        if (columnWidth(c) <= 0 || isColumnHidden(c))
            continue;
        const QFont columnFont = item->font(c);
        const QFontMetrics metrics(columnFont);
        needed += qMin(columnWidth(c), metrics.horizontalAdvance(item->text(c)));
        texts.append(item->text(c));
    }
    if (needed + kExtraWidth > width()) {
        const QString tip = texts.join(QLatin1Char(' ')).simplified();
        if (!tip.isEmpty()) {
            QToolTip::showText(help->globalPos(), tip, this);
            return true;
        }
        return true;
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}

// The keys handled here do not reach the base class. The signals are emitted without a current
// item as well, so receivers must expect a null item.
void TreeWidget::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (QTreeWidgetItem *item = currentItem())
            item->setExpanded(!item->isExpanded());
        emit pressedReturn(currentItem(), currentColumn());
        return;
    case Qt::Key_Space:
        emit pressedSpace(currentItem(), currentColumn());
        return;
    case Qt::Key_F2:
        emit pressedF2(currentItem(), currentColumn());
        return;
    default:
        QTreeWidget::keyPressEvent(event);
    }
}

void TreeWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Mouse events of a scroll area arrive in viewport coordinates, as itemAt expects. The signal
    // goes out before Qt's own reaction to the double click.
    m_lastItem = itemAt(event->localPos().toPoint());
    if (m_lastItem)
        emit mouseDoubleClicked(m_lastItem);
    QTreeWidget::mouseDoubleClickEvent(event);
}

void TreeWidget::paintEvent(QPaintEvent *event)
{
    QTreeWidget::paintEvent(event);
}

void TreeWidget::resizeEvent(QResizeEvent *event)
{
    QTreeWidget::resizeEvent(event);
}

TreeView::TreeView(QWidget *parent)
    : QTreeView(parent)
{
    setObjectName(QStringLiteral("P5TreeView"));
}

// Created at the first call and owned by the view; the view does not open it by itself.
QMenu *TreeView::menu()
{
    if (!m_menu)
        m_menu = new QMenu(this);
    return m_menu;
}

void TreeView::contextMenuEvent(QContextMenuEvent *event)
{
    // Reports the current index, which is invalid if there is none.
    emit rightClicked(event->globalPos(), currentIndex());
    event->accept();
}

} // namespace P5

#include "moc_treewidget.cpp"
