// PColorLuminancePicker: the painted bar and picking by mouse.
#include "pcolorluminancepicker.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kMargin = 3;  // room above and below the bar for the mark
constexpr int kMarkRoom = 6; // room right of the bar for the mark
} // namespace

PColorLuminancePicker::PColorLuminancePicker(QWidget *parent, const char *name)
    : QWidget(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setCursor(Qt::PointingHandCursor);
}

QRect PColorLuminancePicker::barRect() const
{
    return QRect(0, kMargin, qMax(1, width() - kMarkRoom), qMax(2, height() - 2 * kMargin));
}

int PColorLuminancePicker::yOf(int value) const
{
    const QRect r = barRect();
    return r.top() + qRound((255 - value) * (r.height() - 1) / 255.0);
}

void PColorLuminancePicker::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = barRect();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const int v = 255 - qRound((y - r.top()) * 255.0 / qMax(1, r.height() - 1));
        p.setPen(QColor::fromHsv(qBound(0, m_hue, 359), qBound(0, m_sat, 255), v));
        p.drawLine(r.left(), y, r.right(), y);
    }
    const int y = yOf(m_val);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const QPolygon mark({QPoint(r.right() + 1, y), QPoint(width() - 1, y - kMargin),
                         QPoint(width() - 1, y + kMargin)});
    p.drawPolygon(mark);
}

void PColorLuminancePicker::setColor(int hue, int saturation, int value)
{
    m_hue = hue;
    m_sat = saturation;
    m_val = qBound(0, value, 255);
    repaint();
}

void PColorLuminancePicker::setCol(int hue, int saturation)
{
    m_hue = hue;
    m_sat = saturation;
    repaint();
    emit newHsv(m_hue, m_sat, m_val);
}

void PColorLuminancePicker::pick(int y)
{
    const QRect r = barRect();
    const int clamped = qBound(r.top(), y, r.bottom());
    m_val = 255 - qRound((clamped - r.top()) * 255.0 / qMax(1, r.height() - 1));
    repaint();
    emit signalHsv(m_hue, m_sat, m_val);
}

void PColorLuminancePicker::mousePressEvent(QMouseEvent *event)
{
    pick(event->pos().y());
}

void PColorLuminancePicker::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        pick(event->pos().y());
}

#include "moc_pcolorluminancepicker.cpp"
