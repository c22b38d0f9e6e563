// The one service window of the workspace.
#include "servicewindows.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

bool closeServiceWindows(QMdiArea *workspace, ClosedServiceWindow *closed)
{
    if (!workspace)
        return true;
    for (QMdiSubWindow *frame : workspace->subWindowList()) {
        QWidget *w = frame->widget();
        if (!w || !frame->windowTitle().contains(QLatin1String("Leistungserfassung"))
            || w->objectName() != QLatin1String("childLEWspace"))
            continue;
        if (!(frame->isVisible() || frame->isMinimized()))
            continue;
        ClosedServiceWindow place;
        place.found = true;
        place.geometry = frame->geometry();
        place.maximized = frame->isMaximized();
        QPointer<QMdiSubWindow> sub(frame);
        QPointer<QWidget> window(w);
        const bool accepted = sub->close();
        // The window answers through its close event: refused, it stays shown with its frame.
        if (!accepted || (window && window->isVisible() && sub && sub->isVisible()))
            return false;
        if (closed)
            *closed = place;
    }
    return true;
}
