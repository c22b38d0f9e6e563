// The invoice options dialog "Rechnung Einstellungen": which positions, invoice kind, titles,
// addressees, insurance data, payer and place of service of one invoice.
#pragma once

#include "invoicegrid.h"
#include "invoicerecord.h"

#include <QString>

class QWidget;
class dialogInput;

struct InvoiceDialogInput
{
    CaseInsurance insurance;
    int markedCount = 0;
    bool anyV = false;
    bool changeMode = false;
    bool preview = false;
    InvoiceGrid::Period period;
    QString storedOptions; // making: the case's last invoice's options; change: the invoice's own
    // Change mode: the deposit stored with the changed invoice (r_vesk), which wins over its options.
    bool depositKnown = false;
    QString deposit;
    QString depositDate;
    // Change mode: the Tiers mode ("TP" / "TG") and copy flag of the changed invoice's row, which
    // win over the case's: a remake keeps the invoice's own (a bulk change may have set them).
    QString invoiceTiers;
    bool invoiceCopyKnown = false;
    bool invoiceFirstIsCopy = false;
};

// Builds the dialog (not shown): lines, tab bar, presets from the stored options and the settings.
// The caller shows it and reads the lines by key; it owns the dialog.
dialogInput *buildInvoiceOptionsDialog(QWidget *parent, const InvoiceDialogInput &in);
