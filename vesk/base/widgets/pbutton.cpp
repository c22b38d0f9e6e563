// PButton: colours, click signals and the right-button drag.
#include "pbutton.h"

#include <QMouseEvent>

PButton::PButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    init();
    setFocusPolicy(Qt::StrongFocus);
}

PButton::PButton(const QIcon &icon, const QString &text, QWidget *parent)
    : QPushButton(icon, text, parent)
{
    init();
    setFocusPolicy(Qt::StrongFocus);
}

PButton::PButton(QWidget *parent, const QString &text, const QPixmap &picture,
                 Qt::FocusPolicy focusPolicy, int width, int height, const QString &toolTip)
    : QPushButton(text, parent)
{
    init();
    if (!picture.isNull()) {
        setIcon(QIcon(picture));
        // Without this the picture would be scaled down to the style's default icon size.
        setIconSize(picture.size());
    }
    setFocusPolicy(focusPolicy);
    if (width > 0)
        setFixedWidth(width);
    if (height > 0)
        setFixedHeight(height);
    if (!toolTip.isEmpty())
        setToolTip(toolTip);
}

// Common part of the three constructors. Connecting to the plain clicked() signal makes mouse and
// keyboard clicks alike send the extra signals.
void PButton::init()
{
    setCursor(Qt::PointingHandCursor);
    updateTextColour();
    connect(this, &QAbstractButton::clicked, this, &PButton::emitClickSignals);
}

void PButton::updateTextColour()
{
    // The colour follows from the current state alone, so the handlers update m_hovered first and
    // then call this.
    const QColor c = (m_hovered || hasFocus()) ? activeTextColour() : textColour();
    QPalette pal = palette();
    pal.setColor(QPalette::Active, QPalette::ButtonText, c);
    pal.setColor(QPalette::Inactive, QPalette::ButtonText, c);
    setPalette(pal);
}

void PButton::setButtonColor(const QColor &colour)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Button, colour);
    setPalette(pal);
}

// Only stores the values for later clicks. The list is not owned and must still exist whenever the
// button is clicked.
void PButton::setClickArguments(const QString &dbFile, PDataList *list, const QString &query,
                                const QString &fieldDefFile, const QStringList &columnNames,
                                int startSortColumn)
{
    m_dbFile = dbFile;
    m_list = list;
    m_query = query;
    m_fieldDefFile = fieldDefFile;
    m_columnNames = columnNames;
    m_startSortColumn = startSortColumn;
}

void PButton::emitClickSignals()
{
    emit clicked(static_cast<QPushButton *>(this));
    emit clicked(text());
    // The reload signal needs file, list and query; the field definition file and the column names
    // may be empty.
    if (!m_dbFile.isEmpty() && m_list && !m_query.isEmpty())
        emit clicked(m_dbFile, m_list, m_query, m_fieldDefFile, m_columnNames, m_startSortColumn);
}

void PButton::setMovable(bool movable)
{
    m_movable = movable;
    // Switching off in the middle of a drag ends it here, or the next mouse move would still shift
    // the button.
    if (!movable && m_dragging) {
        m_dragging = false;
        setCursor(Qt::PointingHandCursor);
    }
}

void PButton::setMinX(int minX)
{
    m_minX = minX;
}

void PButton::setRightLimit(int rightLimit)
{
    // Distance from the parent's right edge, whereas m_minX counts from its left edge.
    m_rightLimit = rightLimit;
}

void PButton::enterEvent(QEvent *event)
{
    m_hovered = true;
    updateTextColour();
    QPushButton::enterEvent(event);
}

void PButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    updateTextColour();
    QPushButton::leaveEvent(event);
}

void PButton::focusInEvent(QFocusEvent *event)
{
    QPushButton::focusInEvent(event);
    updateTextColour();
}

void PButton::focusOutEvent(QFocusEvent *event)
{
    QPushButton::focusOutEvent(event);
    updateTextColour();
    emit lostFocus();
}

void PButton::mousePressEvent(QMouseEvent *event)
{
    // The right press is kept from the base class, so the left button still clicks normally on a
    // movable button.
    if (m_movable && event->button() == Qt::RightButton && parentWidget()) {
        m_dragging = true;
        // Remembers where the button was gripped, so that it does not jump to the pointer on the
        // first move.
        m_pressOffset = event->pos().x();
        setCursor(Qt::CrossCursor);
        event->accept();
        return;
    }
    QPushButton::mousePressEvent(event);
}

void PButton::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && parentWidget()) {
        const int px = mapToParent(event->pos()).x();
        // The limits apply to the pointer, not to the button's edges; beyond them the button stays
        // where it is. Gripped at 10 and with the pointer at 140 in a parent 500 wide with a right
        // limit of 50, 140 < 450 holds and the button moves to x = 130. Its y is set to 0, the
        // parent's top edge.
        if (px > m_minX && px < parentWidget()->width() - m_rightLimit)
            move(px - m_pressOffset, 0);
        event->accept();
        return;
    }
    QPushButton::mouseMoveEvent(event);
}

void PButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing another button during the drag does not end it.
    if (m_dragging && event->button() == Qt::RightButton) {
        m_dragging = false;
        setCursor(Qt::PointingHandCursor);
        event->accept();
        return;
    }
    QPushButton::mouseReleaseEvent(event);
}

#include "moc_pbutton.cpp"
