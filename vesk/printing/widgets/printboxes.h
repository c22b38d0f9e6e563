// The question of the invoice printing windows before a payment slip; it is shown and answered
// as a ListBoxes box (tests answer it through ListBoxes::setAsker).
#pragma once

#include <QString>

namespace PrintBoxes {

// The question before a payment slip on the main printer (no parent, information icon, caption
// "EZ der Rechnung Nr." + number): "OK, EZ drucken" (0, the default), "Überspringen" (1),
// "Abbrechen" (2); -1 when closed without a button. copies above 1 asks for that many slips.
int askInsertSlip(const QString &number, int copies);

} // namespace PrintBoxes
