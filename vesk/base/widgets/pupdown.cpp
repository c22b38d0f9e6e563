// PUpDown: painting and hit testing of the two halves.
#include "pupdown.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

PUpDown::PUpDown(QWidget *parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::NoFrame);
    setFixedSize(33, 32);
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);
    // Without tracking, Qt sends move events just while a button is held, and the arrows would not
    // turn red on hover.
    setMouseTracking(true);
}

void PUpDown::setDownEnabled(bool enabled)
{
    m_down = enabled;
    repaint();
}

void PUpDown::setUpEnabled(bool enabled)
{
    m_up = enabled;
    repaint();
}

void PUpDown::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height() / 2.0;
    // Each half is 16 high: the upper triangle spans y 3 to 13, the lower one 19 to 29, both x 7
    // to 26 in the width of 33.
    auto arrow = [&](bool up, bool enabled, bool hover) {
        const double top = up ? 0 : h;
        QPolygonF tri;
        if (up)
            tri << QPointF(w / 2, top + 3) << QPointF(w - 7, top + h - 3) << QPointF(7, top + h - 3);
        else
            tri << QPointF(7, top + 3) << QPointF(w - 7, top + 3) << QPointF(w / 2, top + h - 3);
        QColor c = enabled ? QColor(80, 0, 0) : QColor(170, 170, 170);
        if (enabled && hover)
            c = QColor(255, 0, 0);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPolygon(tri);
    };
    arrow(true, m_up, m_hoverHalf < 0);
    arrow(false, m_down, m_hoverHalf > 0);
}

void PUpDown::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    // Splits at the same height as the painting: 32 / 2 = 16, so y 0 to 15 is the upper half. The
    // signal goes out on press, not on release.
    if (event->pos().y() < height() / 2) {
        if (m_up)
            emit prevLine();
    } else if (m_down) {
        emit nextLine();
    }
}

void PUpDown::mouseMoveEvent(QMouseEvent *event)
{
    const int half = event->pos().y() < height() / 2 ? -1 : 1;
    if (half != m_hoverHalf) {
        m_hoverHalf = half;
        update();
    }
    QFrame::mouseMoveEvent(event);
}

void PUpDown::leaveEvent(QEvent *event)
{
    // No move event follows once the pointer has left, so without this reset the last arrow would
    // stay red.
    m_hoverHalf = 0;
    update();
    QFrame::leaveEvent(event);
}

void PUpDown::contextMenuEvent(QContextMenuEvent *event)
{
    emit contextMenuRequested(event->globalPos());
    // Accepting keeps the request from going on to the parent widget as well.
    event->accept();
}

#include "moc_pupdown.cpp"
