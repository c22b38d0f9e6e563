// Pricing a stored service again without changing the VAT rate it was priced with.
#pragma once

#include "positionrow.h"

// The priced row with the VAT rate a stored position was priced with in place of today's: the
// total is the lookup's amount before VAT with keptRate percent VAT on top (totalWithVat). A
// stored service keeps its rate when it is priced again; only a new one, or one whose position,
// count or date changes, takes the rate in force. An empty keptRate or an empty row changes
// nothing.
PositionRow withKeptVatRate(PositionRow row, const QString &keptRate);
