// Display settings and the reporting reminders of the service window.
#include "servicestate.h"

bool rfeCodesShown = false;

namespace {

// The line feed keeps the parts apart: patient "1" with case "23" and patient "12" with case "3"
// get different keys. Only the numbers are trimmed, not the database name.
QString caseKey(const QString &database, const QString &patientNr, const QString &caseNr)
{
    return database + QLatin1Char('\n') + patientNr.trimmed() + QLatin1Char('\n') + caseNr.trimmed();
}

} // namespace

bool ReportReminders::isNew(const QString &database, const QString &patientNr, const QString &caseNr,
                            const QString &text)
{
    // A case not seen before gets an empty entry here, so an empty text is not new for it.
    QString &shown = m_shown[caseKey(database, patientNr, caseNr)];
    if (shown == text)
        return false;
    shown = text;
    return true;
}

void ReportReminders::forget(const QString &database, const QString &patientNr, const QString &caseNr)
{
    m_shown.remove(caseKey(database, patientNr, caseNr));
}
