/*
 * Runs a label window on two timers started together by showDelayed(): one shows it after the
 * delay, the other hides it when the duration is over as well.
 */
#include "tip.h"

#include <QStyle>
#include <QTimer>
#include <QToolTip>

namespace P5 {

Tip::Tip(QWidget *parent, const QString &text)
    : QLabel(parent, Qt::Tool | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint
                         | Qt::WindowStaysOnTopHint)
{
    setMargin(1);
    setIndent(0);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setPalette(QToolTip::palette());
    style()->polish(this);
    setText(text);
    adjustSize();
    m_duration = 2000;
    m_delay = 100;
    m_hideTimer = new QTimer(this);
}

void Tip::setText(const QString &text)
{
    // The text as given, up to a zero character (texts from C strings end there).
    const int end = text.indexOf(QChar(0));
    // A text "ab", zero character, "cd" is shown as "ab".
    QLabel::setText(end < 0 ? text : text.left(end));
}

void Tip::setDelay(int ms)
{
    m_delay = ms < 0 ? 0 : ms;
}

void Tip::setDuration(int ms)
{
    m_duration = ms < 500 ? 500 : ms;
}

void Tip::showDelayed()
{
    // Drops the end set by an earlier call, which would otherwise hide the tip too soon. The
    // defaults give 100 + 2000 = 2100 ms from this call.
    m_hideTimer->stop();
    delete m_hideTimer;
    QTimer::singleShot(m_delay, this, &QWidget::show);
    m_hideTimer = new QTimer(this);
    m_hideTimer->setSingleShot(true);
    connect(m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
    m_hideTimer->start(m_delay + m_duration);
}

} // namespace P5
