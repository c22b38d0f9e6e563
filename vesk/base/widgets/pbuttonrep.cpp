// PButtonRep: the repeat timer.
#include "pbuttonrep.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTimer>

PButtonRep::PButtonRep(QWidget *parent)
    : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    newTimer();
}

void PButtonRep::newTimer()
{
    // A fresh timer, so that a timeout already queued for the old one reaches no receiver.
    if (m_timer) {
        m_timer->stop();
        m_timer->disconnect(this);
        // Deferred, since stopRepeat() may be called by a receiver of downHolded() while this very
        // timer is emitting.
        m_timer->deleteLater();
    }
    m_timer = new QTimer(this);
    m_timer->setInterval(kRepeatMs);
    connect(m_timer, &QTimer::timeout, this, &PButtonRep::downHolded);
}

// Held for 500 ms, the button emits three times: at 0, 200 and 400 ms.
void PButtonRep::mousePressEvent(QMouseEvent *event)
{
    QPushButton::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && isEnabled()) {
        emit downHolded();
        m_timer->start();
    }
}

void PButtonRep::mouseReleaseEvent(QMouseEvent *event)
{
    m_timer->stop();
    QPushButton::mouseReleaseEvent(event);
}

void PButtonRep::changeEvent(QEvent *event)
{
    // A disabled widget gets no mouse release, so the repetition has to be ended here.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        stopRepeat();
    QPushButton::changeEvent(event);
}

void PButtonRep::stopRepeat()
{
    newTimer();
    // Needed because the button may still be held and would otherwise stay drawn as pressed.
    setDown(false);
}

#include "moc_pbuttonrep.cpp"
