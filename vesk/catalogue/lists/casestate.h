// The patient case last opened in the service window, as the catalogue lists read it.
#pragma once

#include <QString>

// Patient and case number of the case the service window showed last; empty before the first.
// The service window sets them; the chapter texts of the TARMED lists (law of the case) and the
// list of medicaments billed to the patient read them.
extern QString currentPatientNr;
extern QString currentCaseNr;
