// Program-wide display settings of the service window.
#pragma once

#include <QString>

extern bool rfeCodesShown;          // [Medkey-RFE-Code] Anzeige is "Ein"
extern QString lastReportText;      // the reporting reminder shown last
