// Program-wide values of the open service case.
#include "servicestate.h"

bool rfeCodesShown = false;
QString lastReportText;
