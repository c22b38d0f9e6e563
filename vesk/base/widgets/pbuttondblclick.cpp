// PButtonDblClick: the single-click timer and the double-click path.
#include "pbuttondblclick.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QTimer>

PButtonDblClick::PButtonDblClick(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
    , m_single(new QTimer(this))
{
    setCheckable(true);
    setChecked(false);
    setCursor(Qt::PointingHandCursor);
    m_single->setSingleShot(true);
    connect(m_single, &QTimer::timeout, this, &PButtonDblClick::click);
}

void PButtonDblClick::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_single->isActive()) {
        // Second press within the interval: this is a double click, not two single clicks.
        m_single->stop();
        m_second = true;
        emit dblClick();
        event->accept();
        return;
    }
    QPushButton::mousePressEvent(event);
}

void PButtonDblClick::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt reports the second press as a double-click event; mousePressEvent handles both.
    mousePressEvent(event);
}

void PButtonDblClick::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_second) {
        m_second = false;
        setDown(false);
        event->accept();
        return;
    }
    QPushButton::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
        m_single->start(QApplication::doubleClickInterval());
}

void PButtonDblClick::contextMenuEvent(QContextMenuEvent *event)
{
    emit contextMenuRequested(event->globalPos());
    event->accept();
}

#include "moc_pbuttondblclick.cpp"
