// The dialogs of the billing values (rwerte) and of the validator switch.
#pragma once

#include "dialoginput.h"

#include <QStringList>

// "Einstellen der Werte für die Abrechnung": five tax-point values (the four TARMED ones hidden
// and read-only) and five VAT rates, read from rwerte when the dialog opens (billingValues takes
// them too). OK writes only the lines the user changed, over rwerte as it is then.
class BillingValuesDialog : public dialogInput
{
    Q_OBJECT
public:
    explicit BillingValuesDialog(QWidget *parent);
    // On OK: every line must be a number; a line that is not is named to the user and the dialog
    // stays open. A changed line that was also changed in rwerte since the dialog opened is named,
    // nothing is written and the dialog stays open with the typing. Otherwise rwerte and
    // billingValues take the values and the dialog closes.
    void done(int result) override;

private:
    QStringList m_loaded; // rwerte as this dialog read it (file order)
    QStringList m_shown;  // the texts the lines showed when the dialog opened
};

// The validator switch: the item dialog "VESK Validator" and [Validatoren] VESK. Returns whether
// the menu entry is to be checked afterwards (the stored state, also after "Abbrechen").
bool runValidatorSwitch(QWidget *parent);
