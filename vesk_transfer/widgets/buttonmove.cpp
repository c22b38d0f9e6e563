#include "buttonmove.h"

#include "button.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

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
        m_grabOffset = qRound(event->localPos().x());
    }
    QPushButton::mousePressEvent(event);
}

void ButtonMove::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && parentWidget()) {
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
    if (event->button() == Qt::LeftButton && p.x() > 0 && p.x() <= width() - 1 && p.y() > 0
        && p.y() <= height() - 1) {
        emit clicked(m_identifier);
        emit clicked(text());
        emit clicked(QPoint(x(), height()));
    }
    ButtonMove::mouseReleaseEvent(event);
}

ButtonRep::ButtonRep(QWidget *parent)
    : ButtonMove(parent)
    , m_timer(new QTimer(this))
{
    setCursor(Qt::PointingHandCursor);
}

void ButtonRep::mousePressEvent(QMouseEvent *event)
{
    m_stopped = false;
    ButtonMove::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        emit downHolded();
        connect(m_timer, &QTimer::timeout, this, &ButtonRep::repeateSignal, Qt::UniqueConnection);
        m_timer->setSingleShot(false);
        m_timer->start(m_interval);
    }
}

void ButtonRep::repeateSignal()
{
    if (!m_stopped)
        emit downHolded();
}

void ButtonRep::stopRepeating()
{
    m_stopped = true;
    disconnect(m_timer, &QTimer::timeout, this, &ButtonRep::repeateSignal);
    m_timer->stop();
    m_timer->deleteLater();
    m_timer = new QTimer(this);
}

void ButtonRep::mouseReleaseEvent(QMouseEvent *event)
{
    stopRepeating();
    ButtonMove::mouseReleaseEvent(event);
}

void ButtonRep::setEnabled(bool enabled)
{
    QPushButton::setEnabled(enabled);
    if (!enabled) {
        stopRepeating();
        setDown(false);
    }
}

} // namespace P5
