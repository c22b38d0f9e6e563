// The start values of the create dialog: from the practice database (therapist EAN, NIF and
// canton), the settings file (section "XML-Dateien") and the option file "pmargins".
#pragma once

#include "invoicevalues.h"

namespace Z5 {

struct DialogStart
{
    // Field values as the creation reads them (combo fields as their texts).
    DialogValues values;
    // The row of the form: combo fields as the index of their entry, in field order.
    QStringList formRow;
    bool filled = false; // false for a target other than MediData: the form starts empty
};

// The choice lists of the dialog's combo fields.
QStringList roleChoices();
QStringList printChoices();
QStringList trustModeChoices();
QStringList typeChoices();
QStringList cantonChoices();      // "", then the 27 canton codes
QStringList trustCenterChoices(); // "", then the 12 trust centres
QStringList prefixModeChoices();

// The window title of the dialog for the target.
QString createDialogTitle(const QString &targetName);

DialogStart createDialogStart(const CreationContext &context);

} // namespace Z5
