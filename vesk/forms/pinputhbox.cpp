// PInputHBox: the row container of a form line.
#include "pinputhbox.h"

#include <QHBoxLayout>
#include <QMouseEvent>

// Lays out the widgets of one form line side by side without gaps and emits the line's index when
// the row is pressed, using the value last given to setLine.
PInputHBox::PInputHBox(QWidget *parent, const QString &name, int line)
    : QFrame(parent)
    , m_line(line)
    , m_layout(new QHBoxLayout(this))
{
    setObjectName(name);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void PInputHBox::addWidget(QWidget *widget, int stretch)
{
    m_layout->addWidget(widget, stretch);
}

void PInputHBox::setSpacing(int spacing)
{
    m_layout->setSpacing(spacing);
}

void PInputHBox::mousePressEvent(QMouseEvent *event)
{
    QFrame::mousePressEvent(event);
    emit sendLine(m_line);
}

#include "moc_pinputhbox.cpp"
