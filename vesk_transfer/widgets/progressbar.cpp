/*
 * Builds two progress displays out of nested boxes and forwards the caller's values to the Qt bars
 * inside them. In ProgressBar, values, ranges and resets go to the main bar and, as long as the
 * busy bar is not hidden, partly to that one too. Its button only ends in signals, whereas the
 * button of ProgressBars starts a delayed close. Both set WA_DeleteOnClose, so they have to be
 * created with new, and a pointer to them must not be used after closing.
 */
#include "progressbar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLCDNumber>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace P5 {

ProgressBar::ProgressBar(QWidget *parent)
    : VBox(parent)
    , m_ownerWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("P5ProgressBar"));
    if (!parent || !parent->objectName().toLower().contains(QLatin1String("box")))
        setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint);
    setFrameStyle(QFrame::Box | QFrame::Raised);

    m_textRow = new HBox(this);
    m_textRow->setSpacing(4);
    m_textLabel = new QLabel(m_textRow);
    // Room for two lines at first; setText later fits the row to the real number of lines.
    m_textRow->setFixedHeight(2 * m_textLabel->fontMetrics().lineSpacing() + 4);

    auto *row = new HBox(this);
    row->setSpacing(4);
    (new QLabel(row))->setFixedWidth(0);
    m_iconLabel = new QLabel(row);
    m_barColumn = new VBox(row);
    m_barColumn->setMargin(0);
    m_barColumn->setSpacing(0);
    m_busyBar = new QProgressBar(m_barColumn);
    // The range 0 to 0 puts a QProgressBar into its busy state, without a percentage.
    m_busyBar->setRange(0, 0);
    m_busyBar->setFixedHeight(8);
    m_busyBar->setFixedWidth(228);
    m_busyBar->setTextVisible(false);
    m_mainBar = new QProgressBar(m_barColumn);
    m_mainBar->setFixedWidth(260);
    m_cancelButton = new QPushButton(QStringLiteral("Abbrechen"), row);
    connect(m_cancelButton, &QPushButton::clicked, this, &ProgressBar::emitProcessID);
    (new QLabel(row))->setFixedWidth(0);

    // Children still have Qt's initial size of 100 x 30 here.
    setFixedHeight(m_iconLabel->height() + m_textRow->height() + 4);
    // With the initial sizes this gives 100 + 260 + 100 + 16 = 476.
    setFixedWidth(m_iconLabel->width() + m_mainBar->width() + m_cancelButton->width() + 16);

    if (parent)
        move((parent->width() - 1) / 2 - (width() - 1) / 2, (parent->height() - 1) / 2 - (height() - 1) / 2);

    m_cancelButton->setCursor(Qt::PointingHandCursor);
    m_cancelButton->setFocusPolicy(Qt::ClickFocus);
    m_mainBar->setFocus();
}

// Only the text row changes its height; the rest of the panel keeps its own. With a line spacing
// of 15, a text of three lines gets a row of 3 * 15 + 4 = 49.
void ProgressBar::setText(const QString &text)
{
    m_textLabel->setText(QLatin1Char(' ') + text);
    const int lines = text.count(QLatin1Char('\n')) + 1;
    const int rest = height() - m_textRow->height();
    m_textRow->setFixedHeight(lines * m_textLabel->fontMetrics().lineSpacing() + 4);
    setFixedHeight(rest + m_textRow->height());
    // Paints at once, because a long job on this thread would hold back a normal update.
    m_textLabel->repaint();
    QApplication::processEvents();
}

void ProgressBar::setIcon(const QPixmap &pixmap)
{
    m_iconLabel->setPixmap(pixmap);
    m_iconLabel->repaint();
    QApplication::processEvents();
}

void ProgressBar::setIconText(const QString &text)
{
    m_iconLabel->setText(text);
    m_iconLabel->repaint();
    QApplication::processEvents();
}

// Gives the bars the room of the icon: from 260 both go to 290. Each further call adds another 30.
void ProgressBar::hideIcon()
{
    m_iconLabel->setFixedWidth(0);
    m_iconLabel->hide();
    const int w = m_mainBar->width() + 30;
    m_busyBar->setFixedWidth(w);
    m_mainBar->setFixedWidth(w);
}

// Uses the current widths of icon and button, so hide the icon first if it is to go. With both at
// 100, a width of 500 gives a busy bar of 252 and a main bar of 284.
void ProgressBar::setWidth(int w)
{
    setFixedWidth(w);
    m_busyBar->setFixedWidth(w - m_iconLabel->width() - m_cancelButton->width() - 48);
    m_mainBar->setFixedWidth(w - m_iconLabel->width() - m_cancelButton->width() - 16);
}

void ProgressBar::setValue(int value)
{
    m_mainBar->setValue(value);
    // A busy bar in its 0 to 0 state is moved by the value; once setRange has given it a real
    // maximum, only the main bar follows. isVisibleTo also works before the panel itself is shown.
    if (m_busyBar->isVisibleTo(this) && m_busyBar->maximum() == 0)
        m_busyBar->setValue(value);
}

void ProgressBar::setRange(int minimum, int maximum)
{
    m_mainBar->setRange(minimum, maximum);
    if (m_busyBar->isVisibleTo(this))
        m_busyBar->setRange(minimum, maximum);
}

// Unlike setRange, this leaves the busy bar in its busy state.
void ProgressBar::setMaximum(int maximum)
{
    m_mainBar->setMaximum(maximum);
}

void ProgressBar::reset()
{
    m_mainBar->reset();
    if (m_busyBar->isVisibleTo(this))
        m_busyBar->reset();
}

int ProgressBar::value() const
{
    return m_mainBar->value();
}

int ProgressBar::maximum() const
{
    return m_mainBar->maximum();
}

void ProgressBar::hideBusyBar()
{
    m_busyBar->hide();
}

void ProgressBar::hideCancelButton()
{
    m_cancelButton->hide();
}

// Brings back the caption but also hides the button; to see it again, the caller shows it through
// cancelButton().
void ProgressBar::resetCancelButton()
{
    m_cancelButton->setText(QStringLiteral("Abbrechen"));
    m_cancelButton->hide();
}

// Changes the caption only: a click still emits the cancel signals, and the receiver has to close
// the panel.
void ProgressBar::showCloseButton()
{
    m_cancelButton->setText(QStringLiteral("Schliessen"));
    m_cancelButton->show();
}

// The number is -1 until setProcessID is called. A receiver connected to both signals is called
// twice per click.
void ProgressBar::emitProcessID()
{
    emit clickedCancel();
    emit clickedCancel(m_processNumber);
}

void ProgressBar::closeEvent(QCloseEvent *event)
{
    m_busyBar->hide();
    m_mainBar->hide();
    m_cancelButton->hide();
    QWidget::closeEvent(event);
}

void ProgressBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A panel with a parent was placed in the constructor; one without is centred on the primary
    // screen at each show, frame included.
    if (!m_ownerWidget) {
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect r = frameGeometry();
            r.moveCenter(screen->geometry().center());
            move(r.topLeft());
        }
    }
}

ProgressBars::ProgressBars(QWidget *parent)
    : HBox(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    if (!parent)
        setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint);
    setFrameStyle(QFrame::Box | QFrame::Raised);
    setSpacing(4);
    // Created in the order of the row.
    totalLabel = new QLabel(QStringLiteral("   Total:"), this);
    totalBar = new QProgressBar(this);
    totalBar->setRange(0, 0);
    counter = new QLCDNumber(this);
    counter->setMode(QLCDNumber::Dec);
    fileLabel = new QLabel(QStringLiteral("   Datei:"), this);
    fileBar = new QProgressBar(this);
    fileBar->setRange(0, 0);
    cancelButton = new QPushButton(QStringLiteral("Abbrechen"), this);
    connect(cancelButton, &QPushButton::clicked, this, &ProgressBars::startClose);
}

void ProgressBars::setTexts(const QString &totalText, const QString &fileText)
{
    totalLabel->setText(totalText);
    fileLabel->setText(fileText);
}

// Removes each connection of the clicked signal, the owner's as well, so connect a new reaction
// after this call.
void ProgressBars::disconnectCancel()
{
    disconnect(cancelButton, &QPushButton::clicked, nullptr, nullptr);
}

void ProgressBars::hideCancelButton()
{
    cancelButton->hide();
}

void ProgressBars::showCancelButton()
{
    cancelButton->show();
}

void ProgressBars::startClose()
{
    // With the row as context, the timer is dropped if the row is deleted earlier. Further clicks
    // start further timers; the first to run out closes the row.
    QTimer::singleShot(10000, this, &QWidget::close);
}

} // namespace P5

#include "moc_progressbar.cpp"
