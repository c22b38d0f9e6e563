// DATA::Tip.
#include "sheettip.h"

#include <QTimer>
#include <QToolTip>

namespace DATA {

namespace {
const int kTipShowAfterMs = 100;
} // namespace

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
    ensurePolished();
    setTipText(text);
    m_hideTimer = new QTimer(this);
}

void Tip::setTipText(const QString &text)
{
    // Taken as it is: a round trip through Latin-1 and UTF-8 would turn every umlaut into U+FFFD.
    setText(text);
    adjustSize();
}

void Tip::showDelayed()
{
    delete m_hideTimer;
    // The show timer is kept, so that a second call within the delay moves the showing instead
    // of adding a second one.
    if (!m_showTimer) {
        m_showTimer = new QTimer(this);
        m_showTimer->setSingleShot(true);
        // Coarse timers may fire 5 % early: the tip would hide before its 2100 ms.
        m_showTimer->setTimerType(Qt::PreciseTimer);
        connect(m_showTimer, &QTimer::timeout, this, &QWidget::show);
    }
    m_showTimer->start(kTipShowAfterMs);
    m_hideTimer = new QTimer(this);
    m_hideTimer->setSingleShot(true);
    m_hideTimer->setTimerType(Qt::PreciseTimer);
    connect(m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
    m_hideTimer->start(m_duration + m_showDelay);
}

} // namespace DATA

#include "moc_sheettip.cpp"
