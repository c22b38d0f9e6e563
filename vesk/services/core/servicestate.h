// Program-wide display settings of the service window.
#pragma once

#include <QHash>
#include <QString>

extern bool rfeCodesShown;          // [Medkey-RFE-Code] Anzeige is "Ein"

// The reporting reminders ("... insgesamt 3 Mal verrechnet!") one service window has shown, for
// each case by itself (database file, patient and case number). Each window keeps its own: a
// save shows the reminder when its text differs from the one this window showed last for the
// case, so another patient's save shows its own, and a new window of the case shows it again.
class ReportReminders
{
public:
    // True when `text` is new for the case in this window; it is then remembered as shown.
    bool isNew(const QString &database, const QString &patientNr, const QString &caseNr, const QString &text);
    // The case's reminder is shown again at this window's next save (it loaded the case anew).
    void forget(const QString &database, const QString &patientNr, const QString &caseNr);

private:
    QHash<QString, QString> m_shown;
};
