// The current-line marker of a form.
#include "labeltriangle.h"

#include <QPainter>
#include <QRegion>

// Draws a small triangle and cuts the widget to the same polygon, so that what lies behind the
// label stays visible around it.
LabelTriangle::LabelTriangle(QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("triangle"));
    setFrameStyle(QFrame::NoFrame);
    setFixedSize(20, 20);
    setFocusPolicy(Qt::NoFocus);
    setMask(QRegion(triangle()));
}

void LabelTriangle::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

QPolygon LabelTriangle::triangle() const
{
    const int w = width();
    const int h = height();
    QPolygon p;
    // At 20 x 20 the corners are (5, 6), (5, 14) and (16, 10).
    p << QPoint(5, h / 2 - 4) << QPoint(5, h / 2 + 4) << QPoint(w - 4, h / 2);
    return p;
}

void LabelTriangle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_color);
    painter.setBrush(m_color);
    painter.drawPolygon(triangle());
}

void LabelTriangle::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // The polygon depends on the size, so the mask is cut anew.
    setMask(QRegion(triangle()));
}

#include "moc_labeltriangle.cpp"
