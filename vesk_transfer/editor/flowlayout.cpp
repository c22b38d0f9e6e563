// A layout whose row of widgets wraps into further rows on a narrow window.
#include "flowlayout.h"

#include <QWidget>

namespace P5 {

FlowLayout::FlowLayout(QWidget *parent) : QLayout(parent) {}

FlowLayout::~FlowLayout()
{
    // takeAt returns null once the list is empty, and that ends the loop. Deleting a layout item
    // does not delete the widget it stands for, which belongs to its parent widget.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    // Callers such as the destructor walk the items until null comes back, while QList::takeAt
    // needs a valid index, so the range is tested first.
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const
{
    // The rectangle's height of 0 does no harm: arrange reads only its position and width, and
    // returns the height it worked out.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    int width = 0, height = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += (width > 0 ? spacing() : 0) + hint.width();
        height = qMax(height, hint.height());
    }
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

// Items never get less than their size hint, so the narrowest row is the widest item.
QSize FlowLayout::minimumSize() const
{
    const QMargins m = contentsMargins();
    QSize size;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->sizeHint());
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // QLayout::spacing() can be -1 when the style gives no single value; a negative gap would make
    // items overlap.
    const int gap = qMax(0, spacing());
    // Rows first, so that each item can take the height of its row.
    QList<QList<QLayoutItem *>> rows{QList<QLayoutItem *>()};
    int x = area.x();
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const int w = item->sizeHint().width();
        // QRect::right() is the last column inside, so right() + 1 is the first one outside. With
        // width 100, gap 6 and items 40 wide, the first two start at 0 and 46; the third would run
        // from 92 to 132 and wraps. An item wider than the area still gets a row, because an empty
        // row takes whatever comes.
        if (!rows.last().isEmpty() && x + w > area.right() + 1) {
            rows.append(QList<QLayoutItem *>());
            x = area.x();
        }
        rows.last().append(item);
        x += w + gap;
    }
    int y = area.y();
    for (const QList<QLayoutItem *> &row : qAsConst(rows)) {
        if (row.isEmpty())
            continue;
        int height = 0;
        for (QLayoutItem *item : row)
            height = qMax(height, item->sizeHint().height());
        if (place) {
            x = area.x();
            for (QLayoutItem *item : row) {
                const int w = item->sizeHint().width();
                item->setGeometry(QRect(x, y, w, height));
                x += w + gap;
            }
        }
        y += height + gap;
    }
    // The loop adds a gap after the last row too, which is taken off here: two rows 20 high with
    // gap 6 move y by 52, but use 46. Without visible items y has not moved and only the margins
    // count.
    const int used = y - area.y() - (y > area.y() ? gap : 0);
    return used + contentsMargins().top() + contentsMargins().bottom();
}

} // namespace P5
