// The colours shared by the generic dialogs.
#pragma once

#include <QList>

class QWidget;

namespace DialogPalette {

// Dark-red button texts and white bases on the dialog; on displays with more than 8 bit planes
// the grey dialog background on the dialog and on each of the boxes.
void apply(QWidget *dialog, const QList<QWidget *> &boxes);

} // namespace DialogPalette
