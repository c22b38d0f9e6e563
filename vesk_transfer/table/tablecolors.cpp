#include "tablecolors.h"

namespace P5 {
namespace TableColors {

namespace {
// Static initialisation, in this order, before main runs; never changed afterwards.
const QColor evenRowColor(250, 250, 220);
const QColor oddRowColor(205, 200, 200);
const QColor textColor(0, 0, 0);
const QColor highlightColor(255, 0, 0);
const QColor gridColor(180, 180, 180);
} // namespace

const QColor &evenRow() { return evenRowColor; }
const QColor &oddRow() { return oddRowColor; }
const QColor &text() { return textColor; }
const QColor &highlight() { return highlightColor; }
const QColor &grid() { return gridColor; }

QColor highlightInverse()
{
    return QColor(255 - highlightColor.red(), 255 - highlightColor.green(),
                  255 - highlightColor.blue());
}

} // namespace TableColors
} // namespace P5
