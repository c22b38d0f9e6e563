/*
 * Builds the SQL text that finds the newest DAT_BIS among the official rows; nothing is executed
 * here.
 */
#include "medicamentmonths.h"

QString officialMedicamentRows()
{
    return QStringLiteral("GRUPPE != 'Eigene' AND SUBSTR(GRUPPE,1,3) != '70.'");
}

QString newestOfficialMedicamentMonthSql()
{
    return QStringLiteral("SELECT MAX(DAT_BIS) FROM MEDIKAMENTE WHERE ") + officialMedicamentRows()
           + QLatin1Char(';');
}
