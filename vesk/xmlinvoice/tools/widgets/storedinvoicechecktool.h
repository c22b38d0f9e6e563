// The tool "Überprüfen" of stored invoices: asks for the number, runs the invoice data check and
// the rule check of the stored positions and shows a short notice or a report window.
#pragma once

class QWidget;

namespace StoredInvoiceCheckTool {

// The report window when there were findings (shown, owned by itself), else null.
QWidget *run();

} // namespace StoredInvoiceCheckTool
