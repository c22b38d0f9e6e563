// Small pieces the source files of PInputLines share.
#pragma once

#include "windowgrey.h"

#include <QColor>
#include <QString>
#include <QStringList>

class QWidget;

namespace PInputLinesParts {

// Columns of a field-definition row that the form reads.
enum {
    DefName = 0,
    DefKey = 1,
    DefType = 2,
    DefSize = 3,
    DefGroup = 4,
    DefLabel = 5,
    DefKind = 6,
    DefReadOnly = 7,
    DefDefault = 9,
    DefSearchPos = 10,
    DefListPos = 11,
    DefItems = 12
};

// Field `column` of a definition row; "" when the row is shorter.
QString field(const QStringList &row, int column);

// The grey of the button bar, the search row, the tab bar and the search labels of choice lists.
inline QColor barColor()
{
    return WindowGrey::kColour;
}

// Fills w's background with color.
void setBackground(QWidget *w, const QColor &color);

} // namespace PInputLinesParts
