#include "splitter.h"

#include <QPainter>
#include <QStyleOption>

namespace P5 {

Splitter::Splitter(Qt::Orientation orientation, QWidget *parent)
    : QSplitter(orientation, parent)
    , m_handleColor(palette().color(QPalette::Window))
{
    setObjectName(QStringLiteral("P5Splitter"));
    setHandleWidth(6);
}

void Splitter::setHandleColors(const QColor &handleColor, const QColor &lineColor)
{
    m_handleColor = handleColor;
    m_lineColor = lineColor;
}

QSplitterHandle *Splitter::createHandle()
{
    return new SplitterHandle(orientation(), this, m_topMargin, m_bottomMargin);
}

SplitterHandle::SplitterHandle(Qt::Orientation orientation, Splitter *parent, int topMargin,
                               int bottomMargin)
    : QSplitterHandle(orientation, parent)
    , m_topMargin(topMargin)
    , m_bottomMargin(bottomMargin)
{
    setObjectName(QStringLiteral("P5SplitterHandle"));
}

bool SplitterHandle::event(QEvent *event)
{
    // QSplitter names a new handle after its widget once createHandle() returned; the handle's
    // own name is set again before it is first shown.
    if (event->type() == QEvent::Polish)
        setObjectName(QStringLiteral("P5SplitterHandle"));
    return QSplitterHandle::event(event);
}

void SplitterHandle::paintEvent(QPaintEvent *)
{
    auto *owner = qobject_cast<Splitter *>(splitter());
    if (!owner)
        return;
    const int w = width();
    const int h = height();
    const int top = owner->handleTopMargin();
    const int bottom = owner->handleBottomMargin();

    QPainter painter(this);
    painter.setClipRect(QRect(QPoint(0, top), QPoint(w - 1, h - 1 - bottom)));

    QStyleOption option;
    option.rect = contentsRect();
    option.palette = palette();
    // The style fills with the palette on some platforms and with the painter's brush on others;
    // both get the handle colour.
    option.palette.setColor(QPalette::Window, owner->handleColor());
    option.palette.setColor(QPalette::Button, owner->handleColor());
    option.state = QStyle::State_Enabled | QStyle::State_Raised;
    if (orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    painter.setPen(owner->handleColor());
    painter.setBrush(owner->handleColor());
    painter.fillRect(rect(), owner->handleColor());
    owner->style()->drawControl(QStyle::CE_Splitter, &option, &painter, this);

    painter.setPen(owner->lineColor());
    painter.setBrush(owner->lineColor());
    painter.drawLine(w / 3, 0, w / 3, h);
    painter.drawLine((2 * w) / 3, 0, (2 * w) / 3, h);
}

} // namespace P5

#include "moc_splitter.cpp"
