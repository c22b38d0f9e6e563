// The one service window of the workspace: a new service window or the invoice generator takes
// its place only once it has closed.
#pragma once

#include <QRect>

class QMdiArea;

struct ClosedServiceWindow
{
    bool found = false;     // a service window was open and has closed
    bool maximized = false; // its frame was maximized
    QRect geometry;         // and stood there
};

// Closes the open service window(s) of the workspace, each asking about its unsaved work. False
// as soon as one stays open ("Abbrechen", or what it holds could not be stored): the caller then
// opens nothing, and the window keeps its edits.
bool closeServiceWindows(QMdiArea *workspace, ClosedServiceWindow *closed = nullptr);
