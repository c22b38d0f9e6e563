/*
 * Chains a QTimer's timeout to the repeat() signal; the interval is read in begin(), and calling
 * begin() again emits at once and restarts the timer.
 */
#include "holdrepeat.h"

#include <QTimer>

namespace P5 {

HoldRepeat::HoldRepeat(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(false);
    connect(m_timer, &QTimer::timeout, this, &HoldRepeat::repeat);
}

void HoldRepeat::begin()
{
    emit repeat();
    m_timer->start(m_interval);
}

void HoldRepeat::stop()
{
    m_timer->stop();
}

} // namespace P5

#include "moc_holdrepeat.cpp"
