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
    QString storedOptions; // option text of the case's last invoice (making only)
};

// Builds the dialog (not shown): lines, tab bar, presets from the stored options and the settings.
// The caller shows it and reads the lines by key; it owns the dialog.
dialogInput *buildInvoiceOptionsDialog(QWidget *parent, const InvoiceDialogInput &in);
