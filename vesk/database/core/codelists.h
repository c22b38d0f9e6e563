// The code lists of the program folder that the service capture uses: reason-for-encounter codes
// (_rfecode.txt) and the reporting rules (_reporting.txt).
#pragma once

#include <QStringList>

// Fills rfeCodes (code, text, code, text ...) in the language of [Menus] Sprache of vesk.ini
// (default "deutsch"; "f..." French, "i..." Italian, anything else German), which is also
// written back as [Menus] "Sprache beim Start". The file is Latin-1, read whole and trimmed;
// lines at LF (a final CR dropped, empty lines skipped), fields at TAB. A line counts when it
// has exactly 4 fields (code, German, French, Italian) and a non-blank code; code and text are
// kept trimmed. When the file gives no record, the built-in codes "01", "03" ... "09" are used.
void readRfeCodes();

// The built-in reason-for-encounter codes in the language: code, text, code, text ...
QStringList builtInRfeCodes(const QString &language);

// Fills reportingList (count rule, position list, ...) from _reporting.txt in the same file
// format: each line of exactly 2 fields whose first field is not blank adds both, trimmed.
// A missing file leaves the list empty.
void loadReportingFile();
