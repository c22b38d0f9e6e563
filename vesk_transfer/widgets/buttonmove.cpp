/*
 * Implements push buttons that can be dragged sideways, report a left click with extra data, or
 * repeat while held down. The subclasses add their part to the mouse handlers and call ButtonMove,
 * which calls QPushButton, so Qt's own click handling stays in force. m_dragging and m_grabOffset
 * carry a drag from the press through the moves to the release.
 */
#include "buttonmove.h"

#include "button.h"

#include <QApplication>
#include <QMouseEvent>

namespace P5 {

ButtonMove::ButtonMove(QWidget *parent)
    : QPushButton(parent)
{
    init(true);
}

ButtonMove::ButtonMove(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    init(true);
}

ButtonMove::ButtonMove(const QIcon &icon, const QString &text, QWidget *parent)
    : QPushButton(icon, text, parent)
{
    init(false);
}

void ButtonMove::init(bool inactiveGroupToo)
{
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Active, QPalette::ButtonText, QColor(80, 0, 0));
    if (inactiveGroupToo)
        palette.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(80, 0, 0));
    setPalette(palette);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void ButtonMove::mousePressEvent(QMouseEvent *event)
{
    if (m_movable && event->button() == Qt::RightButton) {
        setCursor(Qt::CrossCursor);
        m_dragging = true;
        // The distance from the button's left edge to the pointer; subtracting it later keeps the
        // edge from jumping to the pointer.
        m_grabOffset = qRound(event->localPos().x());
    }
    QPushButton::mousePressEvent(event);
}

void ButtonMove::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && parentWidget()) {
        // Parent coordinates are needed because the button moves under the pointer. The limits are
        // compared with the pointer and are exclusive: with a parent 400 wide, margin 50 and grab
        // offset 30, x = 200 moves the button to 170, while x = 350 leaves it in place.
        const int x = mapToParent(event->localPos().toPoint()).x();
        if (m_leftLimit < x && x < parentWidget()->width() - m_rightMargin)
            move(x - m_grabOffset, 0);
    }
    QPushButton::mouseMoveEvent(event);
}

void ButtonMove::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton)
        m_dragging = false;
    setCursor(Qt::PointingHandCursor);
    // Sent for any mouse button and before QPushButton handles the release, so it precedes the
    // inherited clicked().
    emit clicked(static_cast<QPushButton *>(this));
    QPushButton::mouseReleaseEvent(event);
}

void ButtonMove::focusInEvent(QFocusEvent *event)
{
    QPushButton::focusInEvent(event);
    setButtonTextColor(this, QColor(255, 0, 0));
}

void ButtonMove::focusOutEvent(QFocusEvent *event)
{
    QPushButton::focusOutEvent(event);
    setButtonTextColor(this, QColor(80, 0, 0));
    emit lostFocus();
}

void ButtonMove::enterEvent(QEvent *event)
{
    QPushButton::enterEvent(event);
    setButtonTextColor(this, QColor(255, 0, 0));
}

void ButtonMove::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    setButtonTextColor(this, QColor(80, 0, 0));
}

ButtonPopup::ButtonPopup(QWidget *parent, int identifier)
    : ButtonMove(parent)
    , m_identifier(identifier)
{
}

void ButtonPopup::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint p = event->localPos().toPoint();
    // A release after the pointer has left the button is not reported; at width 100, x counts from
    // 1 to 99.
    if (event->button() == Qt::LeftButton && p.x() > 0 && p.x() <= width() - 1 && p.y() > 0
        && p.y() <= height() - 1) {
        emit clicked(m_identifier);
        emit clicked(text());
        // In parent coordinates, which works because the button sits at y = 0: at x 120 and height
        // 24 the point is (120, 24).
        emit clicked(QPoint(x(), height()));
    }
    ButtonMove::mouseReleaseEvent(event);
}

ButtonRep::ButtonRep(QWidget *parent)
    : ButtonMove(parent)
    , m_repeat(new HoldRepeat(this))
{
    setCursor(Qt::PointingHandCursor);
    connect(m_repeat, &HoldRepeat::repeat, this, &ButtonRep::downHolded);
}

void ButtonRep::mousePressEvent(QMouseEvent *event)
{
    ButtonMove::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        m_repeat->begin();
}

void ButtonRep::mouseReleaseEvent(QMouseEvent *event)
{
    m_repeat->stop();
    ButtonMove::mouseReleaseEvent(event);
}

// Hides QWidget::setEnabled, which is not virtual, so it has to be called on a ButtonRep for the
// repeat to stop.
void ButtonRep::setEnabled(bool enabled)
{
    QPushButton::setEnabled(enabled);
    if (!enabled) {
        // A disabled widget receives no mouse release, so the repeat and the pressed look are
        // ended here.
        m_repeat->stop();
        setDown(false);
    }
}

} // namespace P5

#include "moc_buttonmove.cpp"
