// The program-wide values that pricing reads.
#include "billingsettings.h"

#include "practiceglobals.h"

bool reductionFactorSwitch = false;

QString billingValue(BillingValue which)
{
    return billingValues.value(static_cast<int>(which));
}
