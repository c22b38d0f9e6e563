// PWorkspace: start screen painting, start buttons and the activation signal.
#include "pworkspace.h"

#include "piconfactory.h"
#include "programfolder.h"

#include <QContextMenuEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The start buttons form one column: kButtonGap separates neighbours, and kGroupGap is added at
// each change of group. kLeft and kTop also place the title.
constexpr int kButtonWidth = 150;
constexpr int kButtonHeight = 44;
constexpr int kButtonGap = 6;
constexpr int kGroupGap = 18;
constexpr int kLeft = 24;
constexpr int kTop = 24;

// Group of each button: 0-2, 3-4, 5-6, 7-9.
int groupOf(int n)
{
    return n <= 2 ? 0 : n <= 4 ? 1 : n <= 6 ? 2 : 3;
}

} // namespace

PWorkspace::PWorkspace(QWidget *parent)
    : QMdiArea(parent)
{
    setObjectName(QStringLiteral("PWorkspace"));
    setMouseTracking(true);
    // Mouse events of a scroll area arrive through its viewport, so hovering needs tracking there
    // too.
    viewport()->setMouseTracking(true);
    setBackground(QColor(236, 233, 226));
    const QString key = QStringLiteral("BUTTONSWORKSPACE");
    // The switch counts as on when the lookup gives back the key itself. It is read once, so a
    // later change has no effect on this workspace.
    m_buttons = getVESK_Type(key) == key;
    connect(this, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        // Qt passes a null sub-window when none is active any more; receivers then get nullptr.
        // Otherwise they get the inner widget, not its frame.
        emit windowActivated(sub ? sub->widget() : nullptr);
    });
}

QStringList PWorkspace::startButtonText(int n)
{
    static const char *const texts[kButtonCount][2] = {
        {"VESK", "Hilfe"},
        {"VESK", "updaten"},
        {"TARMED", "Hilfe"},
        {"Zahlungseingänge", "erfassen"},
        {"Rechnung suchen", "und drucken"},
        {"Alte Rechnung", "neu erstellen"},
        {"Rechnungen", "generieren"},
        {"Leistungen", "erfassen"},
        {"Patientendaten", "ändern"},
        {"Neuer Patient", "erfassen"},
    };
    if (n < 0 || n >= kButtonCount)
        return {};
    return {QString::fromUtf8(texts[n][0]), QString::fromUtf8(texts[n][1])};
}

QRect PWorkspace::startButtonRect(int n) const
{
    // Without start buttons the rectangle is empty and contains no point, so buttonAt() gives -1
    // and the mouse handlers need no check of m_buttons.
    if (!m_buttons || n < 0 || n >= kButtonCount)
        return QRect();
    // Button 3 is the first of group 1: 24 + 110 + 3 * 50 + 18 = 302. Button 9 starts at 24 + 110
    // + 450 + 54 = 638. The 110 leaves room for title and subtitle.
    const int y = kTop + 110 + n * (kButtonHeight + kButtonGap) + groupOf(n) * kGroupGap;
    return QRect(kLeft, y, kButtonWidth, kButtonHeight);
}

int PWorkspace::buttonAt(const QPoint &pos) const
{
    for (int n = 0; n < kButtonCount; ++n) {
        if (startButtonRect(n).contains(pos))
            return n;
    }
    return -1;
}

void PWorkspace::hideText()
{
    m_textShown = false;
    viewport()->update();
}

void PWorkspace::paintEvent(QPaintEvent *event)
{
    // The base class fills the background first; the start screen goes over it, onto the viewport,
    // since a scroll area's content is painted there.
    QMdiArea::paintEvent(event);
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    // Logo in the lower right corner: the program icon, large and faint.
    const QPixmap logo = PIconFactory(QStringLiteral("vesk"));
    const QSize logoSize(160, 140);
    const QRect logoRect(viewport()->width() - logoSize.width() - 30,
                         viewport()->height() - logoSize.height() - 30, logoSize.width(),
                         logoSize.height());
    p.setOpacity(0.18);
    p.drawPixmap(logoRect, logo);
    // Back to full opacity, or title and buttons would come out as faint as the logo.
    p.setOpacity(1.0);

    if (m_textShown) {
        QFont title(QStringLiteral("DejaVu Sans"), 26, QFont::Bold);
        p.setFont(title);
        p.setPen(QColor(120, 0, 0));
        p.drawText(QRect(kLeft, kTop, 600, 50), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("VESK"));
        QFont sub(QStringLiteral("DejaVu Sans"), 11);
        p.setFont(sub);
        p.setPen(QColor(70, 60, 60));
        p.drawText(QRect(kLeft, kTop + 50, 800, 40), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Praxisadministration: Patienten, Leistungen, Rechnungen"));
    }

    if (!m_buttons)
        return;
    QFont lineFont(QStringLiteral("DejaVu Sans"), 9);
    for (int n = 0; n < kButtonCount; ++n) {
        const QRect r = startButtonRect(n);
        const bool down = n == m_pressed;
        const bool hover = n == m_hovered;
        p.setPen(QPen(QColor(120, 110, 110), 1));
        p.setBrush(down ? QColor(200, 195, 195) : hover ? QColor(250, 245, 240) : QColor(228, 224, 220));
        p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        const QStringList lines = startButtonText(n);
        lineFont.setBold(true);
        p.setFont(lineFont);
        p.setPen(hover ? QColor(255, 0, 0) : QColor(80, 0, 0));
        // In a button 44 high the bold line gets y 4 to 22, the plain one 20 to 40.
        p.drawText(r.adjusted(6, 4, -6, -r.height() / 2), Qt::AlignCenter, lines.value(0));
        lineFont.setBold(false);
        p.setFont(lineFont);
        p.drawText(r.adjusted(6, r.height() / 2 - 2, -6, -4), Qt::AlignCenter, lines.value(1));
    }
}

void PWorkspace::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // A press beside the buttons sets -1 and goes on to the base class; its release then does
        // the same.
        m_pressed = buttonAt(event->pos());
        if (m_pressed >= 0) {
            viewport()->update();
            event->accept();
            return;
        }
    }
    QMdiArea::mousePressEvent(event);
}

void PWorkspace::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_pressed >= 0) {
        const int pressed = m_pressed;
        // Cleared before the signal, so that a slot already finds the button released, even if it
        // runs its own event loop.
        m_pressed = -1;
        viewport()->update();
        // A click counts when press and release are on the same button.
        if (buttonAt(event->pos()) == pressed)
            emit clicked(pressed);
        event->accept();
        return;
    }
    QMdiArea::mouseReleaseEvent(event);
}

void PWorkspace::mouseMoveEvent(QMouseEvent *event)
{
    const int hovered = buttonAt(event->pos());
    if (hovered != m_hovered) {
        m_hovered = hovered;
        viewport()->setCursor(hovered >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        viewport()->update();
    }
    QMdiArea::mouseMoveEvent(event);
}

void PWorkspace::contextMenuEvent(QContextMenuEvent *event)
{
    // The QPointer turns null when the menu is deleted elsewhere, and the base class then handles
    // the request.
    if (m_menu) {
        m_menu->popup(event->globalPos());
        event->accept();
        return;
    }
    QMdiArea::contextMenuEvent(event);
}

#include "moc_pworkspace.cpp"
