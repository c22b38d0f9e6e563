// PColorPicker: the painted field and picking by mouse.
#include "pcolorpicker.h"

#include <QMouseEvent>
#include <QPainter>

PColorPicker::PColorPicker(QWidget *parent, const char *name)
    : QFrame(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setCursor(Qt::CrossCursor);
}

QSize PColorPicker::sizeHint() const
{
    return QSize(180 + 2 * frameWidth(), 128 + 2 * frameWidth());
}

QPoint PColorPicker::pointOf(int hue, int saturation) const
{
    const QRect r = contentsRect();
    const int x = r.left() + qRound(hue * (r.width() - 1) / 359.0);
    const int y = r.top() + qRound((255 - saturation) * (r.height() - 1) / 255.0);
    return QPoint(x, y);
}

void PColorPicker::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const QRect r = contentsRect();
    QImage img(qMax(1, r.width()), qMax(1, r.height()), QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        const int s = 255 - qRound(y * 255.0 / qMax(1, img.height() - 1));
        for (int x = 0; x < img.width(); ++x) {
            const int h = qRound(x * 359.0 / qMax(1, img.width() - 1));
            img.setPixel(x, y, QColor::fromHsv(h, s, 200).rgb());
        }
    }
    m_field = QPixmap::fromImage(img);
}

void PColorPicker::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    p.drawPixmap(contentsRect().topLeft(), m_field);
    const QPoint c = pointOf(m_hue, m_sat);
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(c.x() - 8, c.y(), c.x() - 2, c.y());
    p.drawLine(c.x() + 2, c.y(), c.x() + 8, c.y());
    p.drawLine(c.x(), c.y() - 8, c.x(), c.y() - 2);
    p.drawLine(c.x(), c.y() + 2, c.x(), c.y() + 8);
}

void PColorPicker::setColor(int hue, int saturation)
{
    m_hue = qBound(0, hue, 359);
    m_sat = qBound(0, saturation, 255);
    repaint();
}

void PColorPicker::pick(const QPoint &pos)
{
    const QRect r = contentsRect();
    const int x = qBound(r.left(), pos.x(), r.right()) - r.left();
    const int y = qBound(r.top(), pos.y(), r.bottom()) - r.top();
    m_hue = qRound(x * 359.0 / qMax(1, r.width() - 1));
    m_sat = 255 - qRound(y * 255.0 / qMax(1, r.height() - 1));
    repaint();
    emit newCol(m_hue, m_sat);
}

void PColorPicker::mousePressEvent(QMouseEvent *event)
{
    pick(event->pos());
}

void PColorPicker::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        pick(event->pos());
}

#include "moc_pcolorpicker.cpp"
