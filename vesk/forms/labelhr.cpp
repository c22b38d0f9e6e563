// LabelHR: painting the rule.
#include "labelhr.h"

#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

// Paints a shaded rule across or down the label, depending on the vertical flag, and reports its
// line number on every mouse press.
LabelHR::LabelHR(QWidget *parent, const QString &name, int line)
    : QLabel(parent)
    , m_line(line)
{
    setObjectName(name);
}

void LabelHR::setVertical(bool vertical)
{
    m_vertical = vertical;
    if (vertical)
        setFixedWidth(3);
    update();
}

void LabelHR::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    emit sendLine(m_line);
}

void LabelHR::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before QLabel::paintEvent() opens its own; two
        // painters must not be active on one widget at once.
        QPainter p(this);
        const QBrush fill(QColor(80, 80, 80));
        // Drawn past the ends so that neighbouring rules join into one line.
        if (m_vertical)
            qDrawShadePanel(&p, 0, -20, 2, height() + 40, palette(), false, 1, &fill);
        else
            qDrawShadePanel(&p, -20, height() - 4, width() + 40, 2, palette(), false, 1, &fill);
    }
    QLabel::paintEvent(event);
}

#include "moc_labelhr.cpp"
