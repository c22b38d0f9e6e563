// Pricing of one TARMED position from the TARMED database of the law.
#pragma once

#include "positionrow.h"

#include <QString>

// Prices a TARMED position at the date (yyyyMMdd or dd.MM.yyyy) from tariffs/tarmed_KVG.db
// ("kvg" in any case) or tariffs/tarmed_UVG.db (any other law); an empty law (the service's own
// case's, never a program-wide one) prices nothing. An empty date is
// derived from the validity of the position, or of the position and its reference together.
// AL and TL amounts are each reference factor x factor x points x quantity x tax-point value,
// rounded to the Rappen, then added; no VAT. With reduced (the provider's own reduction),
// services from 2018 on use the reduced AL factor F_AL_R. Factors are compared by value. Returns
// an empty row when the position cannot be priced. *message (may be null) receives a German
// explanation when the position and its reference share no validity period, and when a
// supplement priced by its reference's factors has no reference or one not valid at the date:
// such a supplement is not priced (empty row), never priced at nothing. ownTaxPointValue, when
// given, is the value a stored row was priced at: it stands in for the law's default where the
// practice keeps no list of dated values (taxPointValue).
PositionRow lookupTarmedPosition(const QString &language, QString *message, const QString &date,
                                 const QString &quantity, const QString &number,
                                 const QString &reference, const QString &law, const QString &tpAl,
                                 const QString &tpTl, bool reduced = false,
                                 const QString &ownTaxPointValue = QString());
