/*
 * Builds the box that asks for payment-slip paper and returns the answer, by which the printing
 * loops print the slip, skip it or stop.
 */
#include "printboxes.h"

#include "listboxes.h"

namespace PrintBoxes {

int askInsertSlip(const QString &number, int copies)
{
    const QString what = copies > 1 ? QString::number(copies) + QStringLiteral(" Einzahlungsscheine")
                                    : QStringLiteral("einen Einzahlungsschein");
    ListBoxes::Box box;
    box.icon = ListBoxes::Information;
    box.title = QStringLiteral("EZ der Rechnung Nr.") + number;
    box.text = QStringLiteral("Legen Sie bitte ") + what + QStringLiteral(" für die Rechnung Nr. ")
               + number + QStringLiteral(" in den Drucker.")
               + QStringLiteral("\n\nBitte warten Sie mit dem Einlegen bis der Drucker alle "
                                "vorherigen Seiten gedruckt hat!");
    // The order is the return value: callers test for 0 and 1 and stop on the rest, so moving a
    // button changes what they do.
    box.buttons = QStringList{QStringLiteral("OK, EZ drucken"), QStringLiteral("Überspringen"),
                              QStringLiteral("Abbrechen")};
    box.defaultButton = 0;
    return ListBoxes::ask(box);
}

} // namespace PrintBoxes
