/*
 * Couples a HoldRepeat to the left mouse button and passes its signal on as downHolded().
 */
#include "toolbuttonrep.h"

#include <QMouseEvent>

namespace P5 {

ToolButtonRep::ToolButtonRep(QWidget *parent)
    : QToolButton(parent)
    , m_repeat(new HoldRepeat(this))
{
    setCursor(Qt::PointingHandCursor);
    connect(m_repeat, &HoldRepeat::repeat, this, &ToolButtonRep::downHolded);
}

void ToolButtonRep::mousePressEvent(QMouseEvent *event)
{
    QToolButton::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        m_repeat->begin();
}

void ToolButtonRep::mouseReleaseEvent(QMouseEvent *event)
{
    // Stopped first, because the base class emits clicked() from here.
    m_repeat->stop();
    QToolButton::mouseReleaseEvent(event);
}

void ToolButtonRep::setEnabled(bool enabled)
{
    QToolButton::setEnabled(enabled);
    // A disabled button receives no mouse release, so the repeat and the pressed look are ended
    // here.
    if (!enabled) {
        m_repeat->stop();
        setDown(false);
    }
}

} // namespace P5

#include "moc_toolbuttonrep.cpp"
