// PLineButtonIn: inner field, chooser button and their placement.
#include "plinebuttonin.h"

#include "plinein.h"

#include <QBitmap>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

PLineButtonIn::PLineButtonIn(QWidget *parent, const QString &name)
    : QFrame(parent)
    , m_edit(new PLineIn(this, QStringLiteral("edit")))
    , m_button(makeChooserButton(this, QString()))
{
    setObjectName(name);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_edit->setFrame(false);
    // This filter makes eventFilter() see the field's keys and mouse presses before the field
    // handles them.
    m_edit->installEventFilter(this);
    setFocusProxy(m_edit);
    // setInput() is virtual, so a click runs the subclass's override.
    connect(m_button, &QPushButton::clicked, this, &PLineButtonIn::setInput);
}

QPushButton *PLineButtonIn::makeChooserButton(QWidget *parent, const QString &toolTip)
{
    QPixmap dots(15, 8);
    dots.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied into the icon.
        QPainter p(&dots);
        const QColor red(0x80, 0x00, 0x00);
        // Three dots of 3 by 2 pixels with gaps of 2 cover x 1-3, 6-8 and 11-13 of the 15.
        for (int x : {1, 6, 11})
            p.fillRect(x, 5, 3, 2, red);
    }
    auto *button = new QPushButton(parent);
    button->setIcon(QIcon(dots));
    button->setIconSize(dots.size());
    button->setFixedWidth(30);
    button->setAutoDefault(false);
    button->setDefault(false);
    // A click leaves the keyboard focus in the field, and Tab skips the button.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    if (!toolTip.isEmpty())
        button->setToolTip(toolTip);
    return button;
}

QString PLineButtonIn::text() const
{
    return m_edit->text();
}

void PLineButtonIn::setText(const QString &text)
{
    // setText() does not send textEdited, so normaliseEdit() leaves a text set here unchanged.
    m_edit->setText(text);
}

void PLineButtonIn::setReadOnly(bool readOnly)
{
    // Only typing is blocked; the button stays enabled, and Ctrl+Space still reaches setInput().
    m_edit->setReadOnly(readOnly);
}

void PLineButtonIn::setFocus()
{
    m_edit->setFocus();
}

bool PLineButtonIn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                emit pressedReturnKey();
            } else if (key->key() == Qt::Key_Space && mods == Qt::ControlModifier) {
                setInput();
                // Consuming the key keeps the space out of the text.
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonPress) {
            emit sendThis(this);
        }
    }
    return QFrame::eventFilter(watched, event);
}

void PLineButtonIn::resizeEvent(QResizeEvent *event)
{
    // The height follows the font: a line spacing of 16 gives 24, and h becomes 20, leaving 2
    // pixels above and below. Repeating the same height changes nothing, so resizing from here
    // settles.
    setFixedHeight(m_edit->fontMetrics().lineSpacing() + 8);
    const int h = qMax(0, height() - 4); // a field laid out before its first sizing can be 0 high
    m_edit->setGeometry(2, 2, width() - 32, h);
    m_edit->setFixedHeight(h);
    m_button->setGeometry(width() - 32, 2, 30, h);
    m_button->setFixedHeight(h);
    QFrame::resizeEvent(event);
}

#include "moc_plinebuttonin.cpp"
