// The pieces the generic dialogs share: Escape handling and the fold-out extension.
#include "dialogparts.h"

#include "pbutton.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLayout>

namespace DialogParts {

// Gives the dialogs one Escape rule and one way to fold an extra widget in and out. addExtension()
// comes first, and showExtension() then follows the toggle button, with the state kept in the
// caller's variables.
bool closeOnEscape(QWidget *dialog, QKeyEvent *event)
{
    // The keypad flag is ignored; Escape with Shift, Ctrl or Alt is left to the caller.
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == 0) {
        dialog->close();
        return true;
    }
    return false;
}

void addExtension(QWidget *mainBox, QWidget *w, PButton *buttonMore, QString &moreText)
{
    w->setParent(mainBox);
    w->move(0, 0);
    mainBox->layout()->addWidget(w);
    w->hide();
    moreText = buttonMore->text();
    buttonMore->show();
    buttonMore->setCheckable(true);
}

void showExtension(QWidget *dialog, QWidget *body, QWidget *extension, PButton *buttonMore,
                   QString &moreText, bool &extensionShown, bool show)
{
    if (!extension)
        return;
    if (show) {
        // Read anew at each unfolding, so a text changed meanwhile comes back on folding.
        moreText = buttonMore->text();
        buttonMore->setText(QStringLiteral("Weniger <<<"));
        // Freezes the body so that the added height goes to the extension.
        body->setFixedHeight(body->height());
        extensionShown = true;
        extension->show();
        // Lets the pending layout run before the size hint is read. A hint of 100 gives 250, and a
        // dialog 400 high grows to 650.
        QApplication::processEvents(QEventLoop::AllEvents, 150);
        extension->setFixedHeight(extension->sizeHint().height() + 150);
        QApplication::processEvents(QEventLoop::AllEvents, 150);
        dialog->resize(dialog->width(), dialog->height() + extension->height());
    } else {
        buttonMore->setText(moreText);
        // Undoes the fixed height so that the body follows the dialog again.
        body->setMinimumHeight(10);
        body->setMaximumHeight(9000);
        extensionShown = false;
        extension->hide();
        QApplication::processEvents(QEventLoop::AllEvents, 150);
        dialog->resize(dialog->width(), dialog->height() - extension->height() - 5);
    }
}

} // namespace DialogParts
