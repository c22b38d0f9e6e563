// The colours shared by the generic dialogs.
#include "dialogpalette.h"

#include "windowgrey.h"

#include <QPalette>
#include <QWidget>

namespace DialogPalette {

// Colours a dialog and its boxes. Text and base colours go on the dialog alone; the grey then goes
// on the dialog and each box.
void apply(QWidget *dialog, const QList<QWidget *> &boxes)
{
    QPalette pal = dialog->palette();
    pal.setColor(QPalette::Active, QPalette::ButtonText, QColor(80, 0, 0));
    pal.setColor(QPalette::Base, QColor(255, 255, 255));
    dialog->setPalette(pal);
    if (dialog->depth() <= 8)
        return;
    const QColor background = WindowGrey::kColour;
    QList<QWidget *> all = boxes;
    all.prepend(dialog);
    for (QWidget *w : all) {
        // Starts from the widget's own palette, so the dialog keeps the two colours set above.
        QPalette p = w->palette();
        p.setColor(QPalette::Window, background);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    }
}

} // namespace DialogPalette
