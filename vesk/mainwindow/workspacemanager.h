// WorkspaceManager: arranging, centring, enlarging and closing the windows of the main window's
// workspace, and the font zoom of all lists.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QFont;
class QMdiArea;
class QMdiSubWindow;
class QWidget;

// Works on the sub-windows of one MDI area. Geometry is always set on the frame (the
// QMdiSubWindow); "workspace width/height" is the inner size of the area's viewport. The current
// window is the area's current sub-window, also while the application is not active. Owns nothing.
class WorkspaceManager : public QObject
{
    Q_OBJECT
public:
    explicit WorkspaceManager(QMdiArea *area, QObject *parent = nullptr);

    QMdiArea *area() const { return m_area; }

    // Minimised windows shown normal, then the area's own cascade / tile.
    void cascade();
    void tile();
    // Tile, then minimise every visible window.
    void minimizeAll();
    // Every window shown normal and placed in side-by-side strips (or, horizontal, one below the
    // other); hidden windows are closed. Nothing is placed without a current window.
    void arrangeAll(bool horizontal);
    // The same for the visible, not minimised windows; minimised windows stay as they are.
    void arrangeVisible(bool horizontal);
    // True only while an arrangement into horizontal strips runs.
    bool arrangingHorizontally() const { return m_horizontal; }

    void centerCurrent();
    void extendCurrentVertically();
    // Moves the current window into the largest free rectangle of the workspace; a repeated call
    // without windowListChanged alternates with the second largest.
    void extendCurrentInPlace(bool windowListChanged);
    // The process-wide memory of the last choice (-1: none).
    static int lastExtendChoice();
    static void resetExtendChoice();

    // Closes every window. vetoed() is asked after each close request; when it answers true the
    // run stops at once and the remaining windows stay open. A window that refuses to close is
    // never deleted. Returns false when a veto stopped the run.
    bool closeAll(const std::function<bool()> &vetoed);

    // The first window whose caption is exactly the text, or null.
    QWidget *findWindow(const QString &caption) const;

    // Zooms the fonts of all visible lists (tables named "PDataList*|PInputLines*", trees named
    // "PDataTree*") below root one step up (step > 0) or down, between 4 and 17 points. Returns
    // the size last set, or 0 when nothing was resized or a limit stopped the zoom.
    static int zoomLists(QWidget *root, int step);

    // Where the status-line menu box goes when the window's width changes from oldWidth to
    // newWidth, and whether it stays visible.
    static int statusBoxX(int newWidth, int oldWidth, int currentX);
    static bool statusBoxVisible(int newWidth, int boxWidth);

    // The main-window slot behind start-screen button n (0..9): its name and whether it takes the
    // bool false; an empty name for any other number.
    struct StartAction
    {
        QString slot;
        bool withFalse = false;
    };
    static StartAction startButtonAction(int n, bool dayClinicOn);

private:
    QList<QMdiSubWindow *> windows() const;
    bool isShown(QMdiSubWindow *sub) const;
    void placeInStrips(const QList<QMdiSubWindow *> &subs, bool horizontal);
    void settle();

    QMdiArea *m_area;
    bool m_horizontal = false;
};
