// LEwindow: scanned medicament codes, added as positions.
#include "lewindow.h"

#include "busynote.h"
#include "medicamentlist.h"
#include "medicamentscan.h"
#include "pcombotableitem.h"
#include "pdatatree.h"

#include <QLineEdit>

// Turns scanned text into a medicament: the text is completed to a code, checked, and reduced to a
// number that is looked up in column 3 of the medicament tree. A 13-character code then adds the
// found entry through moveMedi, while a shorter one only leaves it selected. With no tree entries,
// a 13-character code goes to addCataloguePosition instead.
void LEwindow::scannedMediEAN(const QString &text)
{
    const QString code = completeScannedCode(text);
    if (code.isEmpty())
        return;
    const QString refused = scannedCodeError(code);
    if (!refused.isEmpty()) {
        BusyNote::show(refused, false);
        return;
    }
    const QString date = cbMediDatum ? medicamentMonthDate(cbMediDatum->currentText()) : QString();
    const QString number = scannedSwissmedicNumber(code, date);
    if (number.isEmpty())
        return;
    const bool full = code.size() == 13;
    if (full && eanEdit && !eanEdit->text().trimmed().isEmpty()) {
        // Signals are blocked so that emptying the field does not set off handlers connected to
        // it.
        const QSignalBlocker block(eanEdit);
        eanEdit->clear();
    }
    if (mediTree && mediTree->topLevelItemCount() > 0) {
        QTreeWidgetItem *current = mediTree->currentItem();
        if (!(current && current->text(3) == number)) {
            // The current entry stays only on an exact match; a search hit need only start with
            // the number.
            mediTree->repeateSearch(3, true, number);
            if (!mediTree->currentItem() || !mediTree->currentItem()->text(3).startsWith(number))
                mediTree->repeateSearchUp(3, true, number);
            current = mediTree->currentItem();
            if (!current || !current->text(3).startsWith(number))
                return;
        }
        if (full)
            moveMedi(current, QString());
        return;
    }
    // The medicament list is not loaded yet: a full code is added straight by its number.
    if (full)
        addCataloguePosition(QStringLiteral("Medi"), number);
}
