// Typing into the service window's cells through key events, as a user does, and the window
// shown for it: for the tests and the main road that enter services into LEwindow.
#pragma once

#include "lewindow.h"
#include "pdatalist.h"

#include <QLineEdit>
#include <QTest>

namespace ServiceWindowTyping {

// Types into the window's open cell editor, replacing its text.
inline bool type(LEwindow &w, const QString &text)
{
    auto *line = qobject_cast<QLineEdit *>(w.cellEditor());
    if (!line)
        return false;
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, text);
    return true;
}

inline bool tab(LEwindow &w)
{
    if (!w.cellEditor())
        return false;
    QTest::keyClick(w.cellEditor(), Qt::Key_Tab);
    return true;
}

// Tabs on to the date cell of a new row (the date is taken from the row above).
inline bool nextRow(LEwindow &w)
{
    const int rows = w.gridWidget()->numRows();
    for (int i = 0; i < 10 && w.gridWidget()->numRows() == rows; ++i) {
        if (!tab(w))
            return false;
    }
    return w.gridWidget()->numRows() == rows + 1;
}

} // namespace ServiceWindowTyping

// Shows the service window w (wide: 1400 x 800, for a test that reads or types into many columns)
// and waits until it is on screen: false when the window was not built or not shown.
inline bool showServiceWindow(LEwindow &w, bool wide = false)
{
    if (!w.isBuilt())
        return false;
    if (wide)
        w.resize(1400, 800);
    w.show();
    return QTest::qWaitForWindowExposed(&w);
}
