// PTip: show and hide timers.
#include "ptip.h"

#include <QTimer>
#include <QToolTip>

PTip::PTip(QWidget *parent, const QString &text)
    : QLabel(text, parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_showTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("PTip"));
    setMargin(1);
    setIndent(0);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setPalette(QToolTip::palette());
    setAutoFillBackground(true);
    adjustSize();
    m_showTimer->setSingleShot(true);
    connect(m_showTimer, &QTimer::timeout, this, &QWidget::show);
}

void PTip::setDelay(int ms)
{
    m_delay = qMax(0, ms);
}

void PTip::setDuration(int ms)
{
    m_duration = qMax(500, ms);
}

void PTip::setVisible(bool visible)
{
    // A tip hidden before it came up, e.g. because the user left the field, stays hidden.
    if (!visible)
        m_showTimer->stop();
    QLabel::setVisible(visible);
}

void PTip::closeEvent(QCloseEvent *event)
{
    // close() does not go through setVisible() while the tip has not come up yet.
    m_showTimer->stop();
    QLabel::closeEvent(event);
}

void PTip::showTip()
{
    // A tip shown again while visible starts its display time anew.
    if (m_hideTimer) {
        m_hideTimer->stop();
        m_hideTimer->deleteLater();
        m_hideTimer = nullptr;
    }
    m_showTimer->start(kShowAfterMs);
    m_hideTimer = new QTimer(this);
    m_hideTimer->setSingleShot(true);
    connect(m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
    m_hideTimer->start(m_duration + m_delay);
}

#include "moc_ptip.cpp"
