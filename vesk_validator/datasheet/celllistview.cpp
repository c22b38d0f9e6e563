// DATA::CellListView.
#include "celllistview.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

namespace DATA {

namespace {

// Lays out, scrolls, marks and paints the entries of a popup list and reports the chosen text.
// layoutItems measures the entries and fills two tables: itemTops holds pixel positions for
// painting and hit tests, lineOffsets holds text-line counts for the scroll bar. m_firstItem is
// the entry at the top, and m_currentItem the one picked by pointer or keys, or -1 while the
// marking follows currentText. layoutItems clears currentText, so setCurrentText and then
// scrollToCurrentText belong after setItems or setIconItems. Measuring and drawing share these
// flags, otherwise wrapped texts would not fit their places.
const int kListTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// The bar takes no focus, so key events stay with the popup. It is hidden at first; resizeEvent
// shows the vertical one when the content is too high.
QScrollBar *makeListBar(Qt::Orientation orientation, QWidget *parent)
{
    auto *bar = new QScrollBar(orientation, parent);
    if (orientation == Qt::Vertical)
        bar->setFixedWidth(16);
    else
        bar->setFixedHeight(16);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setCursor(Qt::PointingHandCursor);
    // With tracking, valueChanged also arrives during a drag, so the list follows the handle.
    bar->setTracking(true);
    bar->hide();
    return bar;
}

} // namespace

CellListView::CellListView(QWidget *parent) : QWidget(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("CellListView"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // Without tracking, move events would come only while a button is pressed, and the entry under
    // the pointer would not be marked.
    setMouseTracking(true);
    m_verticalBar = makeListBar(Qt::Vertical, this);
    connect(m_verticalBar, &QScrollBar::valueChanged, this, &CellListView::vBarValueMoved);
    m_horizontalBar = makeListBar(Qt::Horizontal, this);
}

void CellListView::setItems(const QStringList &values, int width, int maxHeight)
{
    items = values;
    // Icons left from an earlier use would win over the texts, because paintEvent takes the icon
    // branch for each index below icons.size().
    icons.clear();
    layoutItems(width, maxHeight, false);
}

void CellListView::setIconItems(const QList<QPixmap> &iconList, const QStringList &values,
                                int width, int maxHeight)
{
    QList<QPixmap> paddedIcons = iconList;
    QStringList paddedValues = values;
    // With equal lengths every entry goes through the icon branch of paintEvent, so an entry with
    // a null icon stays blank and its text is not drawn.
    while (paddedIcons.size() < paddedValues.size())
        paddedIcons.append(QPixmap());
    while (paddedValues.size() < paddedIcons.size())
        paddedValues.append(QString());
    items = paddedValues;
    icons = paddedIcons;
    layoutItems(width, maxHeight, true);
}

void CellListView::layoutItems(int width, int maxHeight, bool emptyAsSpace)
{
    listWidth = width;
    lineOffsets = {0};
    const QFontMetrics metrics(font());
    m_lineHeight = metrics.lineSpacing();
    m_lineHeight += m_lineHeight % 2;
    m_lineHeight
        = metrics.boundingRect(QRect(0, 0, 400, m_lineHeight), kListTextFlags, QStringLiteral("Tg"))
              .height();
    int y = 0;
    // The line height is a divisor below, so it must not be 0.
    if (m_lineHeight < 1)
        m_lineHeight = 1;
    else
        y = m_lineHeight / 2;
    const int n = items.size();
    // One slot more than entries: the last holds the end of the list. With a line height of 16 and
    // three entries 16 pixels high, the tops are 0, 24 and 48 and the end is 72, as half a line of
    // space goes with each entry.
    itemTops.resize(n + 1);
    int lines = 0;
    for (int i = 0; i < n; ++i) {
        itemTops[i] = y - m_lineHeight / 2;
        QString text = items.at(i);
        // The space gives an icon entry without text the height of a text line, which leaves room
        // for its icon.
        if (emptyAsSpace && text.isEmpty())
            text = QStringLiteral(" ");
        // Texts wrap at the same width in which paintEvent draws them, from 3 to listWidth - 4, so
        // an entry can be several lines high.
        const int h
            = metrics.boundingRect(QRect(0, 0, listWidth - 6, 1000), kListTextFlags, text).height();
        lines += h / m_lineHeight;
        lineOffsets.append(lines);
        y += h + m_lineHeight / 2;
    }
    itemTops[n] = y - m_lineHeight / 2;
    m_contentHeight = itemTops[n] + 1;

    const int height = qMin(maxHeight, m_contentHeight);
    setFixedHeight(height);
    // When the content does not fit, the list grows by the width of the scroll bar, so the entries
    // keep their room.
    setFixedWidth(height == m_contentHeight ? listWidth - 1 : listWidth + scrollBarWidth - 1);
    m_firstItem = 0;
    m_currentItem = -1;
    currentText.clear();
    m_maxFirstItem = 0;
    // Finds the first entry from which the rest of the list fits. With tops 0, 24 and 48, end 72
    // and height 50, 72 - 0 is too much but 72 - 24 = 48 fits, so the result is 1.
    while (m_maxFirstItem < n && itemTops[n] - itemTops[m_maxFirstItem] > height)
        ++m_maxFirstItem;

    const QSignalBlocker blocker(m_verticalBar);
    // The bar counts text lines, not entries, and ends at the offset of the last entry allowed at
    // the top.
    m_verticalBar->setRange(0, lineOffsets.value(m_maxFirstItem));
    m_verticalBar->setValue(0);
}

void CellListView::scrollToCurrentText()
{
    int index = items.indexOf(currentText);
    // A text that is not in the list leads to the total line count, which the bar cuts to its
    // maximum, so the end of the list is shown.
    if (index < 0)
        index = items.size();
    const int value = lineOffsets.value(index);
    // setValue emits nothing when the value stays the same, so the slot is called directly to set
    // m_firstItem and repaint.
    if (m_verticalBar->value() == value)
        vBarValueMoved(value);
    else
        m_verticalBar->setValue(value);
}

void CellListView::vBarValueMoved(int value)
{
    const int n = items.size();
    if (n < 2)
        return;
    const QSignalBlocker blocker(m_verticalBar);
    // Turns a line count into the last entry that starts at or before it. With offsets 0, 1, 3 and
    // 4, the values 1 and 2 both give entry 1, which is two lines high.
    int first = n - 1;
    for (int i = 0; i < lineOffsets.size(); ++i) {
        if (lineOffsets.at(i) > value) {
            first = i - 1;
            break;
        }
    }
    m_firstItem = qBound(0, first, m_maxFirstItem);
    // Passing this as context cancels the delayed repaint if the list is deleted before it runs.
    QTimer::singleShot(1, this, qOverload<>(&QWidget::update));
}

// Without a picked entry the search runs from the end, so of several equal texts the last gets the
// frame, while isItemHighlighted marks them all. Entries above the first one shown are not
// searched.
int CellListView::focusItem() const
{
    if (m_currentItem >= 0)
        return m_currentItem;
    for (int u = items.size() - 1; u >= m_firstItem; --u) {
        if (items.at(u) == currentText)
            return u;
    }
    return -1;
}

bool CellListView::isItemHighlighted(int i) const
{
    if (m_currentItem != -1)
        return i == m_currentItem;
    // value gives an empty text past the end, so the range test keeps an empty currentText from
    // matching there.
    return items.value(i) == currentText && i < items.size();
}

void CellListView::choose()
{
    if (m_currentItem < 0 || m_currentItem >= items.size())
        return;
    // The text is copied and the index reset before the signal, so a receiver that refills the
    // list meets no stale index.
    const QString text = items.at(m_currentItem);
    m_currentItem = -1;
    emit textChanged(text);
    close();
}

void CellListView::mouseReleaseEvent(QMouseEvent *)
{
    choose();
}

// QWidget's version would treat the second click as another press; here a mouse choice is made on
// release.
void CellListView::mouseDoubleClickEvent(QMouseEvent *) {}

void CellListView::mouseMoveEvent(QMouseEvent *event)
{
    m_currentItem = -1;
    const int n = items.size();
    if (n == 0)
        return;
    const int x = qRound(event->localPos().x());
    const int y = qRound(event->localPos().y());
    if (y >= 0 && y <= height() && x > 0 && x <= width() - 1) {
        int e = m_firstItem;
        // y counts from the top of the popup and itemTops from the top of the content, so the top
        // of the first shown entry is added. With tops 0, 24 and 48, first entry 1 and y 30, 48 <=
        // 54 moves on to entry 2.
        while (e + 1 < n && itemTops[e + 1] <= y + itemTops[m_firstItem])
            ++e;
        m_currentItem = e;
    }
    update();
}

void CellListView::wheelEvent(QWheelEvent *event)
{
    if (items.size() < 2)
        return;
    if (event->angleDelta().y() < -119)
        ++m_firstItem;
    else
        --m_firstItem;
    m_firstItem = qBound(0, m_firstItem, m_maxFirstItem);
    // Keeps the bar from calling vBarValueMoved, as m_firstItem is already set.
    const QSignalBlocker blocker(m_verticalBar);
    m_verticalBar->setValue(lineOffsets.value(m_firstItem));
    update();
    event->accept();
}

void CellListView::keyReleaseEvent(QKeyEvent *event)
{
    const int n = items.size();
    if (n < 2)
        return;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        choose();
        return;
    case Qt::Key_Down:
        // The step starts at the entry with currentText. If there is none the index stays -1, and
        // Down goes to entry 0.
        if (m_currentItem == -1)
            m_currentItem = indexOfCurrentText();
        m_currentItem = qBound(0, m_currentItem + 1, n - 1);
        // Scrolls until the end of the picked entry fits, or until that entry is at the top.
        // Reading index m_currentItem + 1 is valid because itemTops has a slot after the last
        // entry.
        while (m_firstItem < m_currentItem
               && itemTops[m_currentItem + 1] - itemTops[m_firstItem] > height())
            ++m_firstItem;
        break;
    case Qt::Key_Up:
        if (m_currentItem == -1)
            m_currentItem = indexOfCurrentText();
        m_currentItem = qBound(0, m_currentItem - 1, n - 1);
        if (m_currentItem < m_firstItem)
            --m_firstItem;
        break;
    case Qt::Key_Home:
        m_currentItem = 0;
        break;
    case Qt::Key_End:
        m_currentItem = n - 1;
        break;
    default:
        QWidget::keyReleaseEvent(event);
        return;
    }
    update();
}

void CellListView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // layoutItems sets m_contentHeight before it fixes the size, because this test needs the new
    // value when the resize arrives.
    if (!items.isEmpty() && m_contentHeight > height()) {
        m_verticalBar->setFixedHeight(height() - 2);
        m_verticalBar->move(width() - scrollBarWidth - 2, 1);
        m_verticalBar->show();
    } else {
        m_verticalBar->hide();
    }
}

void CellListView::paintEvent(QPaintEvent *)
{
    const int n = items.size();
    if (n == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(QRect(QPoint(0, 0), QPoint(width() - 1, height() - 1)));
    const int base = itemTops[m_firstItem];
    for (int u = m_firstItem; u < n; ++u) {
        // Shifts from content to popup coordinates and leaves a quarter line above the text, half
        // of the space that goes with each entry.
        const int t = itemTops[u] - base + m_lineHeight / 4;
        if (t > height())
            break;
        const int b = itemTops[u + 1] - itemTops[u];
        if (isItemHighlighted(u)) {
            painter.setPen(Qt::white);
            painter.setBrush(QColor(220, 220, 220));
            painter.drawRect(QRect(QPoint(2, t - 3), QPoint(listWidth - 3, t - 3 + b - 1)));
            painter.setPen(Qt::black);
            painter.setBrush(Qt::white);
        }
        if (u < icons.size()) {
            const QPixmap icon = icons.at(u);
            if (!icon.isNull()) {
                // The spacing is taken off the height, and qMax keeps the result from reaching 0,
                // which would give a null pixmap.
                const QPixmap scaled
                    = icon.scaledToHeight(qMax(1, b - m_lineHeight / 2), Qt::SmoothTransformation);
                const int half = (listWidth - scaled.width()) / 2;
                painter.drawPixmap(half < 3 ? 0 : half - 3, t, scaled);
            }
        } else {
            painter.drawText(
                QRect(QPoint(3, t), QPoint(listWidth - 4, t + b - m_lineHeight / 2 - 1)),
                kListTextFlags, items.at(u));
        }
    }
    // The frame comes after the loop so that no entry is painted over it.
    const int d = focusItem();
    if (d >= 0) {
        painter.setPen(QColor(255, 0, 0));
        focusOption.initFrom(this);
        focusOption.rect = QRect(QPoint(1, itemTops[d] - base),
                                 QPoint(listWidth - 4, itemTops[d + 1] - base - 1));
        focusOption.backgroundColor = QColor(0, 255, 255);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focusOption, &painter, this);
    }
}

} // namespace DATA

#include "moc_celllistview.cpp"
