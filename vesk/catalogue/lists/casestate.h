// The patient case the user chose last, for pre-filling the next choice.
#pragma once

#include <QString>

// Patient and case number of the case chosen last (in a case chooser, the patient list's
// "Leistungen erfassen" or a service window); empty before the first. Only the case choosers
// read them, to pre-select that case, and the main window, to open the next service window on
// it. No window decides by them which record it shows, saves or prices: each keeps its own case.
extern QString currentPatientNr;
extern QString currentCaseNr;
