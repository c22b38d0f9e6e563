/*
 * Lays out, draws and scrolls a popup list whose rows may differ in height. Both setters end in
 * fill, which measures the rows once and stores their pixel tops and their offsets in text lines;
 * painting, mouse hits and scrolling then work from these two tables. The scroll bar counts text
 * lines, while the view always starts at a whole item, m_firstItem. Mouse and keys move
 * m_markedItem, and choose sends its text out and closes the popup. Filling resets the current
 * text, so set that afterwards and then call scrollToCurrent.
 */
#include "celllistview.h"

#include "cellformat.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTimer>

namespace P5 {

namespace {

// Shared by measuring in fill and drawing in paintEvent; if the two used different flags, text
// would wrap differently from the row height reserved for it.
const int wrapFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

} // namespace

CellListView::CellListView(QWidget *parent)
    : QWidget(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("P5CellListView"));
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::white, Qt::SolidPattern));
    setPalette(pal);
    // Without tracking, move events would come only while a button is held, and hovering would
    // mark nothing.
    setMouseTracking(true);

    m_vBar = new QScrollBar(Qt::Vertical, this);
    m_vBar->setFixedWidth(m_vBarWidth);
    // The bar must not take the focus, or the keys would no longer reach the list.
    m_vBar->setFocusPolicy(Qt::NoFocus);
    m_vBar->setCursor(Qt::PointingHandCursor);
    m_vBar->setTracking(true);
    m_vBar->hide();
    connect(m_vBar, &QScrollBar::valueChanged, this, &CellListView::vBarValueMoved);
}

CellListView::~CellListView()
{
    m_itemTops.clear();
}

void CellListView::computeLineHeight()
{
    const QFontMetrics fm(font());
    int ls = fm.lineSpacing();
    if (ls % 2)
        ++ls;
    const int h = fm.boundingRect(QRect(0, 0, 399, ls - 1), wrapFlags, QStringLiteral("Tg")).height();
    // fill divides by m_lineHeight, so a font that measures as nothing falls back to 1 instead of
    // 0.
    if (h <= 0) {
        m_lineHeight = 1;
        m_halfLine = 0;
        m_quarterLine = 0;
        return;
    }
    m_lineHeight = h;
    m_halfLine = h / 2;
    m_quarterLine = h / 4;
}

// Moves the bar without running vBarValueMoved, which would work out m_firstItem again and
// schedule a second repaint.
void CellListView::setBarValue(int value)
{
    disconnect(m_vBar, &QScrollBar::valueChanged, this, &CellListView::vBarValueMoved);
    m_vBar->setValue(value);
    connect(m_vBar, &QScrollBar::valueChanged, this, &CellListView::vBarValueMoved);
}

// Both tables get one entry more than there are items, so the end of item i can be read at i + 1.
// With line height 16 and items of one and two lines, the tops are 0, 24, 64 and the offsets 0, 1,
// 3.
void CellListView::fill(int width, int maxHeight, bool blankForEmpty)
{
    m_listWidth = width;
    m_lineOffsets = {0};
    const int n = m_items.size();
    computeLineHeight();
    const QFontMetrics fm(font());
    m_itemTops.clear();
    int y = m_halfLine;
    for (int i = 0; i < n; ++i) {
        m_itemTops.append(y - m_halfLine);
        QString text = m_items.at(i);
        // In a picture list an entry without text is measured as a blank, so that it is given the
        // height of a line to hold its picture.
        if (blankForEmpty && text.isEmpty())
            text = QStringLiteral(" ");
        const int h = fm.boundingRect(QRect(0, 0, width - 7, 999), wrapFlags, text).height();
        m_lineOffsets.append(m_lineOffsets.last() + h / m_lineHeight);
        y += h + m_halfLine;
    }
    m_itemTops.append(y - m_halfLine);
    m_contentHeight = m_itemTops.at(n) + 1;

    const int height = qMin(m_contentHeight, maxHeight);
    setFixedHeight(height);
    setFixedWidth(m_contentHeight > height ? width + m_vBarWidth - 1 : width - 1);

    m_firstItem = 0;
    m_markedItem = -1;
    m_currentText = QLatin1String("");

    m_lastFirstItem = 0;
    // Finds the first item from which the rest fits into the height, as the limit for scrolling.
    // With tops 0, 24, 64 and height 50, item 1 needs 40 and fits, item 0 needs 64 and does not,
    // so the limit is 1.
    for (int i = n - 1; i >= 0; --i) {
        if (m_itemTops.at(n) - m_itemTops.at(i) > height) {
            m_lastFirstItem = i + 1;
            break;
        }
    }
    disconnect(m_vBar, &QScrollBar::valueChanged, this, &CellListView::vBarValueMoved);
    m_vBar->setRange(0, m_lineOffsets.value(m_lastFirstItem));
    m_vBar->setValue(0);
    connect(m_vBar, &QScrollBar::valueChanged, this, &CellListView::vBarValueMoved);
    // The scroll bar follows the new size (resizeEvent may not come when the size stays).
    QResizeEvent re(size(), size());
    resizeEvent(&re);
}

void CellListView::setItems(const QStringList &texts, int width, int maxHeight)
{
    m_items = texts;
    m_icons.clear();
    fill(width, maxHeight, false);
}

void CellListView::setItemsWithIcons(const QList<QPixmap> &pictures, const QStringList &texts,
                                     int width, int maxHeight)
{
    QList<QPixmap> icons = pictures;
    QStringList items = texts;
    // Equal lengths matter: paintEvent draws a picture for each index within m_icons and text
    // beyond it, while choose reads the text at the same index.
    while (icons.size() < items.size())
        icons.append(QPixmap());
    while (items.size() < icons.size())
        items.append(QString());
    m_items = items;
    m_icons = icons;
    fill(width, maxHeight, true);
}

void CellListView::scrollToCurrent()
{
    // A current text that is not in the list takes the offset behind the last item, which scrolls
    // to the end.
    int k = m_items.indexOf(m_currentText);
    if (k < 0)
        k = m_items.size();
    // The scroll bar keeps the value in its range; its change reaches vBarValueMoved.
    m_vBar->setValue(m_lineOffsets.value(k));
}

void CellListView::vBarValueMoved(int value)
{
    const int n = m_items.size();
    if (n < 2)
        return;
    disconnect(m_vBar, &QScrollBar::valueChanged, this, &CellListView::vBarValueMoved);
    int i = 0;
    // Finds the last item starting at or before the bar's line. With offsets 0, 1, 3, 4 and value
    // 2 the loop stops at i = 2, so item 1 comes first, if m_lastFirstItem allows it.
    while (i < n && m_lineOffsets.value(i) <= value)
        ++i;
    m_firstItem = qBound(0, i - 1, m_lastFirstItem);
    QTimer::singleShot(1, this, [this]() { repaint(); });
    connect(m_vBar, &QScrollBar::valueChanged, this, &CellListView::vBarValueMoved);
}

void CellListView::wheelEvent(QWheelEvent *e)
{
    if (m_items.size() < 2)
        return;
    const int delta = e->angleDelta().y();
    // Each event moves by one item, however large the turn: a delta of -240 also goes down just
    // one.
    m_firstItem = qBound(0, delta <= -120 ? m_firstItem + 1 : m_firstItem - 1, m_lastFirstItem);
    setBarValue(m_lineOffsets.value(m_firstItem));
    repaint();
    e->accept();
}

void CellListView::mouseMoveEvent(QMouseEvent *e)
{
    // The mark is dropped first, so a pointer outside the list leaves nothing marked and releasing
    // the button there chooses nothing.
    m_markedItem = -1;
    const int n = m_items.size();
    if (n > 0) {
        const int x = e->x(), y = e->y();
        if (y >= 0 && y <= height() && x > 0 && x <= width() - 1) {
            // Adding the top of the first shown item turns the widget's y into list coordinates.
            // With tops 0, 24, 64 and item 1 first, y 30 becomes 54 and hits item 1.
            const int c = y + m_itemTops.at(m_firstItem);
            int j = -1;
            for (int i = m_firstItem; i < n && m_itemTops.at(i) <= c; ++i)
                j = i;
            m_markedItem = qMin(j, n - 1);
        }
    }
    repaint();
}

// Without a mark this does nothing and the popup stays open, even when the current text is shown
// highlighted. Clearing the mark at the end keeps a further call from sending the text again.
void CellListView::choose()
{
    if (m_markedItem >= 0 && m_markedItem < m_items.size()) {
        const QString text = m_items.at(m_markedItem);
        emit textChanged(text);
        close();
        m_markedItem = -1;
    }
}

void CellListView::mouseReleaseEvent(QMouseEvent *)
{
    choose();
}

// Left empty on purpose of behaviour: the QWidget default would pass the double click on to
// mousePressEvent.
void CellListView::mouseDoubleClickEvent(QMouseEvent *)
{
}

void CellListView::keyReleaseEvent(QKeyEvent *e)
{
    const int n = m_items.size();
    if (n < 2)
        return;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        choose();
        break;
    case Qt::Key_Down: {
        // Without a mark the keys start from the current text; if that is not found, from is -1
        // and Down marks item 0.
        const int from = m_markedItem >= 0 ? m_markedItem : m_items.indexOf(m_currentText);
        m_markedItem = qBound(0, from + 1, n - 1);
        // Scrolls until the bottom of the marked item fits. With tops 0, 24, 64, height 50 and
        // item 1 marked, 64 is too much from item 0, but 40 fits from item 1.
        while (m_itemTops.at(m_markedItem + 1) - m_itemTops.at(m_firstItem) > height())
            ++m_firstItem;
        repaint();
        break;
    }
    case Qt::Key_Up: {
        const int from = m_markedItem >= 0 ? m_markedItem : m_items.indexOf(m_currentText);
        m_markedItem = qBound(0, from - 1, n - 1);
        if (m_firstItem > m_markedItem)
            --m_firstItem;
        repaint();
        break;
    }
    case Qt::Key_End:
        m_markedItem = n - 1;
        repaint();
        break;
    case Qt::Key_Home:
        m_markedItem = 0;
        repaint();
        break;
    default:
        break;
    }
}

void CellListView::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (!m_items.isEmpty() && m_contentHeight > height()) {
        m_vBar->setFixedHeight(qMax(0, height() - 2));
        // For a list width of 200 fill makes the widget 215 wide, so the bar starts at x 197; the
        // pixels left around it keep the frame visible.
        m_vBar->move(width() - m_vBarWidth - 2, 1);
        m_vBar->show();
    } else {
        m_vBar->hide();
    }
}

void CellListView::paintEvent(QPaintEvent *e)
{
    QWidget::paintEvent(e);
    const int n = m_items.size();
    if (n == 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(CellFormat::corners(0, 0, width() - 1, height() - 1));

    int frameItem = -1;
    for (int i = m_firstItem; i < n; ++i) {
        const int t = m_itemTops.at(i) - m_itemTops.at(m_firstItem);
        const int s = m_itemTops.at(i + 1) - m_itemTops.at(i);
        const bool highlighted =
            i == m_markedItem || (m_markedItem < 0 && m_items.at(i) == m_currentText);
        // If the current text occurs more than once, all its visible rows are highlighted and the
        // last one drawn gets the focus frame.
        if (highlighted && m_markedItem < 0)
            frameItem = i;
        if (highlighted) {
            p.setPen(Qt::white);
            p.setBrush(QBrush(QColor(220, 220, 220), Qt::SolidPattern));
            const int top = t + m_quarterLine - 3;
            p.drawRect(CellFormat::corners(2, top, m_listWidth - 3, top + s - 1));
            p.setPen(Qt::black);
            p.setBrush(Qt::white);
        }
        if (i < m_icons.size()) {
            const QPixmap &icon = m_icons.at(i);
            if (!icon.isNull() && s - m_halfLine > 0) {
                const QPixmap scaled =
                    icon.scaledToHeight(s - m_halfLine, Qt::SmoothTransformation);
                p.drawPixmap(qMax(0, (m_listWidth - scaled.width()) / 2 - 3), t + m_quarterLine,
                             scaled);
            }
        } else {
            // A row is its text height plus half a line; starting a quarter line down splits that
            // gap above and below the text.
            p.drawText(CellFormat::corners(3, t + m_quarterLine, m_listWidth - 4,
                                           t + m_quarterLine + s - m_halfLine - 1),
                       wrapFlags, m_items.at(i));
        }
        if (t > height())
            break;
    }
    if (m_markedItem >= 0 && m_markedItem < n)
        frameItem = m_markedItem;
    // Skips the frame when there is no item for it (-1) or when the item has been scrolled out
    // above the view.
    if (frameItem >= m_firstItem) {
        const int t = m_itemTops.at(frameItem) - m_itemTops.at(m_firstItem);
        const int s = m_itemTops.at(frameItem + 1) - m_itemTops.at(frameItem);
        p.setPen(QColor(255, 0, 0));
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = CellFormat::corners(1, t, m_listWidth - 4, t + s - 1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
}

} // namespace P5

#include "moc_celllistview.cpp"
