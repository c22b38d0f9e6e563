// MessageWindow, its message sink and its test recorder.
#include "messagewindow.h"

#include "messagesink.h"
#include "basetext.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Handed out as a reference to the pointer so that a Recorder can replace it; null means that no
// recorder is installed and windows really appear.
MessageWindow::Recorder *&activeRecorder()
{
    static MessageWindow::Recorder *recorder = nullptr;
    return recorder;
}

// Window chrome is drawn by the window manager; this is the room the caption text gets there.
constexpr int kCaptionExtra = 16;
// The text gets this much room around it (the window is the text plus 17 pixels).
constexpr int kTextExtra = 17;

const Qt::WindowFlags kFlags = Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint
                               | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                               | Qt::CustomizeWindowHint;

} // namespace

MessageWindow::MessageWindow(const QString &text, QWidget *parent)
    : QWidget(parent, kFlags)
{
    // notice() and the sink keep no pointer to the window they create, so closing it has to free
    // it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Achtung!"));

    QPalette pal = palette();
    // A light lilac behind dark-red text: noticeable without looking like an error box.
    pal.setColor(QPalette::Window, QColor(232, 222, 248));
    pal.setColor(QPalette::WindowText, QColor(139, 0, 0));
    setPalette(pal);
    setAutoFillBackground(true);

    m_label = new QLabel(text, this);
    QFont f(QStringLiteral("Arial"), 11);
    f.setBold(true);
    m_label->setFont(f);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setPalette(pal);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
    fitToText();
}

QString MessageWindow::text() const
{
    return m_label->text();
}

// The size is fixed, so whatever changes the label's layout or the caption has to call this again.
// A size hint of 200 x 20 gives 217 x 37; with a minimum caption width of 250 it becomes 250 x 37.
void MessageWindow::fitToText()
{
    const QSize textSize = m_label->sizeHint();
    const int w = qMax(textSize.width() + kTextExtra, m_minCaptionWidth);
    setFixedSize(w, textSize.height() + kTextExtra);
}

void MessageWindow::setCaption(const QString &text)
{
    const QString caption = QStringLiteral("  ") + text;
    setWindowTitle(caption);
    m_minCaptionWidth = fontMetrics().horizontalAdvance(caption) + kCaptionExtra;
    fitToText();
}

void MessageWindow::setAlignment(int qt3Flags)
{
    m_label->setAlignment(alignFromQt3(qt3Flags));
    fitToText();
}

void MessageWindow::removeCloseButton()
{
    // Read before the flags change, because afterwards the window is hidden in either case.
    const bool wasVisible = isVisible();
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    if (wasVisible)
        show(); // changing the flags hides a shown window
}

// True means that a recorder took the notice: the window is then already due for deletion, and the
// caller must return without showing it.
bool MessageWindow::record(bool centered, int ms, int x, int y)
{
    Recorder *recorder = activeRecorder();
    if (!recorder)
        return false;
    Shown s;
    s.text = text();
    s.caption = windowTitle();
    s.ms = ms;
    s.centered = centered;
    s.x = x;
    s.y = y;
    s.alignment = m_label->alignment();
    recorder->shown.append(s);
    // Deletion is deferred because a member function of this window is still running. The window
    // is never closed here, so WA_DeleteOnClose would not free it.
    deleteLater();
    return true;
}

void MessageWindow::present(int ms)
{
    QApplication::beep();
    show();
    raise();
    // With the window as context object, the pending call is dropped if the user closes the window
    // before the time is up.
    if (ms >= 1)
        QTimer::singleShot(ms, this, &QWidget::close);
}

void MessageWindow::showAt(int ms, int x, int y)
{
    if (record(false, ms, x, y))
        return;
    move(x, y);
    present(ms);
}

void MessageWindow::showCentered(int ms)
{
    showCentered(ms, 0, 0);
}

void MessageWindow::showCentered(int ms, int dx, int dy)
{
    if (record(true, ms, dx, dy))
        return;
    QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const QPoint centre = area.center();
    // In the 800 x 600 fallback area the centre is (399, 299), so a 217 x 37 window without shift
    // goes to (291, 281).
    move(centre.x() - width() / 2 + dx, centre.y() - height() / 2 + dy);
    present(ms);
}

void MessageWindow::notice(const QString &text, int ms, const QString &caption, int dy)
{
    auto *window = new MessageWindow(text);
    if (!caption.isEmpty())
        window->setCaption(caption);
    window->showCentered(ms, 0, dy);
}

void MessageWindow::installAsMessageSink()
{
    Messages::setSink([](const Messages::Notice &notice) {
        auto *w = new MessageWindow(notice.text);
        if (!notice.caption.isEmpty())
            w->setCaption(notice.caption);
        // Zero keeps the centred alignment of the constructor. Caption and alignment come before
        // showCentered, which needs the final size to find the position.
        if (notice.qt3Alignment != 0)
            w->setAlignment(notice.qt3Alignment);
        w->showCentered(notice.ms, notice.dx, notice.dy);
    });
}

MessageWindow::Recorder::Recorder()
    : m_previous(activeRecorder())
{
    activeRecorder() = this;
}

MessageWindow::Recorder::~Recorder()
{
    // Recorders must end in the reverse order of their creation, as nested scopes do; otherwise
    // this would put back a pointer to one already gone.
    activeRecorder() = m_previous;
}

QStringList MessageWindow::Recorder::texts() const
{
    QStringList list;
    for (const Shown &s : shown)
        list << s.text;
    return list;
}

#include "moc_messagewindow.cpp"
