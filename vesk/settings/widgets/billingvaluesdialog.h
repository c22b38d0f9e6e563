// The dialogs of the billing values (rwerte) and of the validator switch.
#pragma once

#include "dialoginput.h"

// "Einstellen der Werte für die Abrechnung": five tax-point values (the four TARMED ones hidden
// and read-only) and five VAT rates, opened on billingValues.
class BillingValuesDialog : public dialogInput
{
    Q_OBJECT
public:
    explicit BillingValuesDialog(QWidget *parent);
    // On OK: every line must be a number; a line that is not is named to the user and the dialog
    // stays open. Otherwise rwerte and billingValues take the values and the dialog closes.
    void done(int result) override;
};

// The validator switch: the item dialog "VESK Validator" and [Validatoren] VESK. Returns whether
// the menu entry is to be checked afterwards (the stored state, also after "Abbrechen").
bool runValidatorSwitch(QWidget *parent);
