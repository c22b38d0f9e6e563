// The forms that correct the payer, therapist or patient row of a stored invoice before it is
// sent electronically: asks for the number and opens the row in the workspace.
#pragma once

#include "storedinvoicemembers.h"

class PDataInput;
class QMainWindow;
class QMdiArea;

namespace StoredInvoiceForms {

// Prompts for the invoice number, checks the member's row and opens it in a form of the
// workspace, closing the forms of the same member whose name matches the number. The new form,
// or null when nothing opened.
PDataInput *open(QMainWindow *mainWindow, QMdiArea *workspace, StoredInvoiceMembers::Member member);

// The same for a number already known (no prompt).
PDataInput *openNumber(QMainWindow *mainWindow, QMdiArea *workspace, StoredInvoiceMembers::Member member,
                       const QString &number);

} // namespace StoredInvoiceForms
