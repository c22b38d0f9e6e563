// Program-wide values of the open service case.
#include "servicestate.h"

QString currentPayerNr;
QString billerTherapistNr = QStringLiteral("1");
QString providerTherapistNr = QStringLiteral("1");
bool rfeCodesShown = false;
QString lastReportText;
QString currentLanguageText;

QString currentLanguageLetter()
{
    return currentLanguageText.isEmpty() ? QStringLiteral("D") : currentLanguageText.left(1).toUpper();
}
