// The tool "Rech.nummern / Leistungszeitraum": asks for a period and shows the numbers of the
// stored invoices with services in it.
#pragma once

class QWidget;

namespace NumberReportTool {

// The report window (shown, owned by itself), or null when the prompt was cancelled or a date
// left empty.
QWidget *run();

} // namespace NumberReportTool
