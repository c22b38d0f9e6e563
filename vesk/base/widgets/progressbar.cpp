// progressBar: layout, stepping and the cancel path.
#include "progressbar.h"

#include "piconfactory.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

// Builds the progress window and keeps it responsive while a long loop runs on the GUI thread. The
// loop calls setText() and setProgress(); setText() and setIcon() also run pending events, which
// lets a click on "Abbrechen" set the flag that the loop polls. The window flags ask for a title
// bar without a close button. The first show places the window.
progressBar::progressBar(QWidget *parent)
    : QFrame(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
    , m_owner(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);

    m_text = new QLabel(this);
    m_text->setMinimumWidth(300);
    m_icon = new QLabel(this);
    m_icon->setPixmap(PIconFactory(QStringLiteral("vesk")).scaled(32, 28, Qt::KeepAspectRatio,
                                                                  Qt::SmoothTransformation));
    m_icon->setFixedSize(40, 40);
    m_icon->setAlignment(Qt::AlignCenter);

    m_busy = new QProgressBar(this);
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedHeight(8);

    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);

    m_cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    m_cancel->setCursor(Qt::PointingHandCursor);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Set before the signal, so a receiver that asks isCancelled() already gets true.
        m_cancelled = true;
        emit clickedCancel();
    });

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setSpacing(6);
    grid->addWidget(m_text, 0, 0, 1, 3);
    grid->addWidget(m_icon, 1, 0, 2, 1);
    grid->addWidget(m_busy, 1, 1, 1, 2);
    grid->addWidget(m_bar, 2, 1, 1, 2);
    grid->addWidget(m_cancel, 3, 2, Qt::AlignRight);
    grid->setColumnStretch(1, 1);
}

void progressBar::setCaption(const QString &caption)
{
    setWindowTitle(caption);
}

void progressBar::refresh()
{
    // Draws at once instead of waiting for the event loop. The events run next can call any slot,
    // so callers of setText() and setIcon() must expect other code to run inside these calls.
    repaint();
    // Long loops call this from the GUI thread: give the window a moment to draw and the
    // "Abbrechen" click a chance to arrive.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void progressBar::setText(const QString &text)
{
    m_text->setText(QStringLiteral(" ") + text);
    refresh();
}

QString progressBar::text() const
{
    // Includes the blank that setText() puts in front: after setText("Seite 1") this is " Seite
    // 1".
    return m_text->text();
}

void progressBar::setIcon(const QPixmap &pixmap)
{
    m_icon->setPixmap(pixmap);
    refresh();
}

void progressBar::hideIcon()
{
    // The bars take the freed column through the layout.
    m_icon->hide();
}

void progressBar::hideBusyBar()
{
    m_busy->hide();
}

void progressBar::hideCancelButton()
{
    m_cancel->hide();
}

void progressBar::setTotalSteps(int steps)
{
    // A negative count becomes 0, and the range 0 to 0 turns the bar into a busy animation.
    m_bar->setRange(0, qMax(0, steps));
}

void progressBar::setProgress(int step)
{
    // QProgressBar ignores values outside its range: with 5 steps, step 7 leaves the bar
    // unchanged. With the range 0 to 0 it takes any value, which the busy bar below relies on.
    m_bar->setValue(step);
    if (!m_busy->isHidden() && m_busy->maximum() == 0)
        m_busy->setValue(step);
}

int progressBar::progress() const
{
    // After reset() the bar's value is one below its minimum, here -1; callers get 0 instead.
    return m_bar->value() < m_bar->minimum() ? 0 : m_bar->value();
}

int progressBar::totalSteps() const
{
    return progress();
}

void progressBar::reset()
{
    m_bar->reset();
    if (!m_busy->isHidden())
        m_busy->reset();
}

void progressBar::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    if (m_placed)
        return;
    // Placed at the first show only, so a window the user has moved stays put when shown again.
    m_placed = true;
    // Comes before the centring, which needs the final width and height: a 340 x 120 window around
    // the centre (500, 400) goes to (330, 340).
    adjustSize();
    QRect area;
    if (m_owner && m_owner->isVisible())
        area = QRect(m_owner->mapToGlobal(QPoint(0, 0)), m_owner->size());
    else if (QScreen *s = QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

#include "moc_progressbar.cpp"
