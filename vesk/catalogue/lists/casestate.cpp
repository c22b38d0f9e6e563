// The patient case last opened in the service window.
#include "casestate.h"

QString currentPatientNr;
QString currentCaseNr;
