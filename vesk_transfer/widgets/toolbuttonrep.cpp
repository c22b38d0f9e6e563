#include "toolbuttonrep.h"

#include <QMouseEvent>
#include <QTimer>

namespace P5 {

ToolButtonRep::ToolButtonRep(QWidget *parent)
    : QToolButton(parent)
    , m_timer(new QTimer(this))
{
    setCursor(Qt::PointingHandCursor);
}

void ToolButtonRep::mousePressEvent(QMouseEvent *event)
{
    m_stopped = false;
    QToolButton::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        emit downHolded();
        connect(m_timer, &QTimer::timeout, this, &ToolButtonRep::repeateSignal, Qt::UniqueConnection);
        m_timer->setSingleShot(false);
        m_timer->start(m_interval);
    }
}

void ToolButtonRep::repeateSignal()
{
    if (!m_stopped)
        emit downHolded();
}

void ToolButtonRep::stopRepeating()
{
    m_stopped = true;
    disconnect(m_timer, &QTimer::timeout, this, &ToolButtonRep::repeateSignal);
    m_timer->stop();
    m_timer->deleteLater();
    m_timer = new QTimer(this);
}

void ToolButtonRep::mouseReleaseEvent(QMouseEvent *event)
{
    stopRepeating();
    QToolButton::mouseReleaseEvent(event);
}

void ToolButtonRep::setEnabled(bool enabled)
{
    QToolButton::setEnabled(enabled);
    if (!enabled) {
        stopRepeating();
        setDown(false);
    }
}

} // namespace P5
