// The tool "XML-Erstellung: Protokoll anzeigen": the choice of one creation protocol of the XML
// batch by its date and time, shown in a read-only window.
#pragma once

class QWidget;

namespace ProtocolViewerTool {

// The viewer window (shown, owned by itself), or null.
QWidget *run(QWidget *parent);

} // namespace ProtocolViewerTool
