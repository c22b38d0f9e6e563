// The pane record of the data-sheet widget, and the process-wide zoom factor and clipboard text
// of all data sheets.
#pragma once

#include <QRect>
#include <QString>
#include <QVarLengthArray>

namespace DATA {

// One pane of a data-sheet widget: the widget owns and lays it out, the view's geometry reads it
// and painting fills the last-drawn fields.
struct SplitView
{
    QRect rect;              // unzoomed; right and bottom inclusive; strips included
    bool showTitles = false; // the pane shows the title row
    int firstRow = 0;        // scroll position: first view row shown
    int lastRow = 0;         // last row drawn by the last paint
    int firstColumn = 0;     // scroll position: first column shown
    int lastColumn = 0;      // column at which the first painted row reached the right edge
    int leftMarkers = 0;     // each strip flag 0 or 1
    int leftRowNumbers = 0;
    int rightRowNumbers = 0;
    int rightMarkers = 0;
    // Top of every drawn row relative to the cell area, then the bottom of the last one.
    QVarLengthArray<int, 256> rowBottoms;
    int rowBottomsFirstRow = -1; // first row of the paint that recorded rowBottoms
};

// Scale of all data-sheet panes of the process; 1.0 at start, 0.7 to 2.0 in steps of 0.05.
extern double zoomFactor;
// Text of the last row copy; the widget hands it to the system clipboard.
extern QString clipboardText;

// The widget's zoom steps. They keep the factor on exact multiples of 0.05, so twenty steps from
// 1.0 reach 2.0 exactly; false when the limit was already reached.
bool zoomIn();
bool zoomOut();
void zoomStandard();

} // namespace DATA

using DATA::SplitView;
