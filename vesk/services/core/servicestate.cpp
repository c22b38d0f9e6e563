// Program-wide values of the open service case.
#include "servicestate.h"

#include <QHash>

bool rfeCodesShown = false;

namespace {

QHash<QString, QString> &shownReminders()
{
    static QHash<QString, QString> shown;
    return shown;
}

QString caseKey(const QString &database, const QString &patientNr, const QString &caseNr)
{
    return database + QLatin1Char('\n') + patientNr.trimmed() + QLatin1Char('\n') + caseNr.trimmed();
}

} // namespace

bool reportReminderIsNew(const QString &database, const QString &patientNr, const QString &caseNr,
                         const QString &text)
{
    QString &shown = shownReminders()[caseKey(database, patientNr, caseNr)];
    if (shown == text)
        return false;
    shown = text;
    return true;
}

void forgetReportReminder(const QString &database, const QString &patientNr, const QString &caseNr)
{
    shownReminders().remove(caseKey(database, patientNr, caseNr));
}
