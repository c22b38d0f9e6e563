// Hooks through which the database helpers reach the windows.
#include "windowhooks.h"

#include "numbers.h"

#include <QApplication>
#include <QCursor>
#include <QList>

void installDatabaseWindowHooks()
{
    setMessageCursorHook([](const std::function<void()> &showMessage) {
        // Override cursors stack; all of them are lifted so the message window gets the arrow,
        // and put back in their old order.
        QList<QCursor> lifted;
        while (const QCursor *cursor = QApplication::overrideCursor()) {
            lifted.prepend(*cursor);
            QApplication::restoreOverrideCursor();
        }
        showMessage();
        for (const QCursor &cursor : qAsConst(lifted))
            QApplication::setOverrideCursor(cursor);
    });
}
