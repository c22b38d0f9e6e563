// PWorkBox: numbering, the box layout and the close rules.
#include "pworkbox.h"

#include "unsavedwork.h"

#include <QChildEvent>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

int &boxCounter()
{
    static int counter = 0;
    return counter;
}

bool layoutHolds(const QLayout *layout, const QWidget *w)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == w)
            return true;
        if (item->layout() && layoutHolds(item->layout(), w))
            return true;
    }
    return false;
}

} // namespace

PWorkBox::PWorkBox(QWidget *parent)
    : QFrame(parent)
{
    init(nullptr);
}

PWorkBox::PWorkBox(QWidget *parent, const char *name)
    : QFrame(parent)
{
    init(name);
}

PWorkBox::PWorkBox(QWidget *parent, const char *name, Qt::WindowFlags flags)
    : QFrame(parent, flags)
{
    init(name);
}

PWorkBox::~PWorkBox() = default;

void PWorkBox::init(const char *name)
{
    m_number = ++boxCounter();
    if (name)
        setObjectName(QString::fromLatin1(name));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

int PWorkBox::createdCount()
{
    return boxCounter();
}

void PWorkBox::setMargin(int margin)
{
    m_layout->setContentsMargins(margin, margin, margin, margin);
}

void PWorkBox::setSpacing(int spacing)
{
    m_layout->setSpacing(spacing);
}

void PWorkBox::setBackgroundColor(const QColor &colour)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colour);
    setPalette(pal);
    setAutoFillBackground(true);
}

void PWorkBox::setModalDialog()
{
    setWindowFlags(Qt::Dialog);
    setWindowModality(Qt::ApplicationModal);
}

void PWorkBox::childEvent(QChildEvent *event)
{
    QFrame::childEvent(event);
    // A box lays its children out in one column like the vertical box it replaces. The check is
    // deferred: a child announces itself from QObject's constructor, before it is a widget.
    if (event->type() == QEvent::ChildAdded && m_layout) {
        QPointer<QObject> child = event->child();
        QTimer::singleShot(0, this, [this, child] {
            auto *w = qobject_cast<QWidget *>(child.data());
            if (w && w->parentWidget() == this && !w->isWindow() && !layoutHolds(m_layout, w))
                m_layout->addWidget(w);
        });
    }
}

void PWorkBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    QFrame::keyPressEvent(event);
}

bool PWorkBox::event(QEvent *event)
{
    if (event->type() == QEvent::ParentAboutToChange && parentWidget())
        parentWidget()->removeEventFilter(this);
    else if (event->type() == QEvent::ParentChange && qobject_cast<QMdiSubWindow *>(parentWidget()))
        parentWidget()->installEventFilter(this);
    return QFrame::event(event);
}

bool PWorkBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && watched == parentWidget() && !m_closingThroughParent) {
        m_frameClosing = true;
        // Cleared again should the frame refuse before it asks the box.
        QTimer::singleShot(0, this, [this] { m_frameClosing = false; });
    }
    return QFrame::eventFilter(watched, event);
}

void PWorkBox::closeEvent(QCloseEvent *event)
{
    const bool frameClosing = m_frameClosing;
    m_frameClosing = false;
    // A box that edits asks about its unsaved work once, before anything closes; "Abbrechen" or
    // a failed save keeps it open with everything in it.
    if (!m_closingThroughParent) {
        if (auto *work = dynamic_cast<UnsavedWork *>(this); work && !work->settleOnClose(event))
            return;
    }
    if (m_emitClosed && !m_closingThroughParent) {
        emit closed();
        emit closed(this);
    }
    if (m_closeForbidden) {
        event->ignore();
        return;
    }
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (frameClosing) {
        // The frame's close button (or a close of the frame) asks the box: answer for the box
        // itself; asking the frame again would be refused, as it is already closing.
        QFrame::closeEvent(event);
        return;
    }
    if (m_inWorkspace && sub && !m_closingThroughParent) {
        // Close the frame around the box; it asks the box again, which then closes for real.
        event->ignore();
        m_closingThroughParent = true;
        sub->close();
        m_closingThroughParent = false;
        return;
    }
    QFrame::closeEvent(event);
}

#include "moc_pworkbox.cpp"
