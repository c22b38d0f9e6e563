// Program-wide display settings of the service window.
#pragma once

#include <QString>

extern bool rfeCodesShown;          // [Medkey-RFE-Code] Anzeige is "Ein"

// The reporting reminder ("... insgesamt 3 Mal verrechnet!") is remembered for each case by
// itself (database file, patient and case number): a save shows it when its text differs from
// the one shown last for that case, so another patient's save shows its own.
// True when `text` is new for the case; it is then remembered as shown.
bool reportReminderIsNew(const QString &database, const QString &patientNr, const QString &caseNr,
                         const QString &text);
// The case's reminder is shown again at its next save (the case was loaded anew).
void forgetReportReminder(const QString &database, const QString &patientNr, const QString &caseNr);
