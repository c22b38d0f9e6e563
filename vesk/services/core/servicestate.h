// Program-wide values of the case open in the service window, beside currentPatientNr and
// currentCaseNr (casestate.h) and currentLaw (billingsettings.h). Each keeps the value of the
// last service window built or reloaded.
#pragma once

#include <QString>

extern QString currentPayerNr;      // zahl_nr of the case
extern QString billerTherapistNr;   // [Therapeut] chefNr
extern QString providerTherapistNr; // [Therapeut] chefNrLe
extern bool rfeCodesShown;          // [Medkey-RFE-Code] Anzeige is "Ein"
extern QString lastReportText;      // the reporting reminder shown last
// The language chosen for the case's invoices ("deutsch", "français", "italiano"), as the
// service window's language box shows it; "" when no service window was built.
extern QString currentLanguageText;

// The first letter of currentLanguageText, upper-cased; "D" without a service window.
QString currentLanguageLetter();
