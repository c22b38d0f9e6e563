// dialog: pointer placement and the keys of the bare dialog.
#include "dialog.h"

#include "dialogparts.h"

#include <QCursor>
#include <QKeyEvent>

// Places the mouse pointer on a chosen widget at each show and handles the keys itself.
dialog::dialog(QWidget *parent, const char *name, bool modal)
    : QDialog(parent)
{
    setObjectName(QString::fromLatin1(name));
    setModal(modal);
}

void dialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!cursorWidget)
        return;
    // The widget may sit in the dialog or in a box directly inside it: box at (10, 200), widget at
    // (20, 5) sized 80 x 30 gives (70, 220).
    QWidget *parent = cursorWidget->parentWidget();
    const QPoint centre = (parent && parent != this ? parent->pos() : QPoint())
        + cursorWidget->pos() + QPoint(cursorWidget->width() / 2, cursorWidget->height() / 2);
    QCursor::setPos(mapToGlobal(centre));
}

void dialog::keyPressEvent(QKeyEvent *event)
{
    // QDialog's own handler would press a default button on Return.
    if (!DialogParts::closeOnEscape(this, event))
        QWidget::keyPressEvent(event);
}

#include "moc_dialog.cpp"
