/*
 * Keeps a box layout in step with the frame's child widgets. event() appends a child when the box
 * is told of it, and addWidget() and insertWidget() then move it rather than lay it out twice.
 * Both constructors go through init(), which builds the layout; VBox uses the protected one to get
 * a column. sizeHint() and setStretchFactor() first deliver child events still waiting, so that
 * they work on the complete layout.
 */
#include "hbox.h"

#include <QBoxLayout>
#include <QChildEvent>
#include <QCoreApplication>
#include <QGuiApplication>

namespace P5 {

HBox::HBox(QWidget *parent, Qt::WindowFlags flags)
    : QFrame(parent, flags)
{
    setObjectName(QStringLiteral("P5HBox"));
    init(true);
}

HBox::HBox(bool horizontal, QWidget *parent, Qt::WindowFlags flags)
    : QFrame(parent, flags)
{
    init(horizontal);
}

void HBox::init(bool horizontal)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameStyle(QFrame::NoFrame | QFrame::Plain);
    m_layout = new QBoxLayout(horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
    // NoFrame makes the frame width 0, so spacing and margins start at 0; the frame style has to
    // be set first.
    m_layout->setSpacing(frameWidth());
    m_layout->setContentsMargins(frameWidth(), frameWidth(), frameWidth(), frameWidth());
    setPalette(QGuiApplication::palette());
}

void HBox::setSpacing(int spacing)
{
    if (m_layout)
        m_layout->setSpacing(spacing);
}

void HBox::setMargin(int margin)
{
    if (m_layout)
        m_layout->setContentsMargins(margin, margin, margin, margin);
}

void HBox::adjustMarginToFrame()
{
    setMargin(frameWidth());
}

void HBox::addWidget(QWidget *widget, int stretch, Qt::Alignment alignment)
{
    // A widget created in the box has already been appended by event(); without this it would
    // stand in the layout twice.
    m_layout->removeWidget(widget);
    m_layout->addWidget(widget, stretch, alignment);
}

void HBox::insertWidget(int index, QWidget *widget, int stretch, Qt::Alignment alignment)
{
    // Qt only takes a widget out of its old place once it has been laid out; do it always.
    m_layout->removeWidget(widget);
    // The index counts after the removal: with A, B, C in the row, moving A to index 2 gives B, C,
    // A.
    m_layout->insertWidget(index, widget, stretch, alignment);
}

void HBox::addSpacing(int size)
{
    m_layout->addSpacing(size);
}

void HBox::insertSpacing(int index, int size)
{
    m_layout->insertSpacing(index, size);
}

void HBox::addStretch(int stretch)
{
    m_layout->addStretch(stretch);
}

void HBox::insertStretch(int index, int stretch)
{
    m_layout->insertStretch(index, stretch);
}

void HBox::setStretchFactor(QWidget *widget, int stretch)
{
    QCoreApplication::sendPostedEvents(this, QEvent::ChildAdded);
    m_layout->setStretchFactor(widget, stretch);
}

bool HBox::event(QEvent *event)
{
    // m_layout is still null while init() constructs the layout, which is itself a child of the
    // box.
    if (event->type() == QEvent::ChildAdded && m_layout) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(child);
            // A dialog or other window parented to the box is not part of its row.
            if (!widget->isWindow() && m_layout->indexOf(widget) < 0)
                m_layout->addWidget(widget, 0);
        }
    }
    return QFrame::event(event);
}

QSize HBox::sizeHint() const
{
    QCoreApplication::sendPostedEvents(const_cast<HBox *>(this), QEvent::ChildAdded);
    return QFrame::sizeHint();
}

void HBox::closeEvent(QCloseEvent *event)
{
    // Emitted before the base class handles the event, so listeners are called while the box still
    // exists; WA_DeleteOnClose deletes it later.
    emit closing();
    QWidget::closeEvent(event);
}

void HBox::hideEvent(QHideEvent *event)
{
    emit hiding();
    QWidget::hideEvent(event);
}

VBox::VBox(QWidget *parent, Qt::WindowFlags flags)
    : HBox(false, parent, flags)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("P5VBox"));
}

} // namespace P5

#include "moc_hbox.cpp"
