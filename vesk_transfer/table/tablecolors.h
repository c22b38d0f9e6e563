// The five colours every table view paints with, set once at program start.
#pragma once

#include <QColor>

namespace P5 {
namespace TableColors {

const QColor &evenRow();   // 250, 250, 220
const QColor &oddRow();    // 205, 200, 200
const QColor &text();      // 0, 0, 0
const QColor &highlight(); // 255, 0, 0
const QColor &grid();      // 180, 180, 180
// The inverse of the highlight colour: background of the focus frames.
QColor highlightInverse();

} // namespace TableColors
} // namespace P5
