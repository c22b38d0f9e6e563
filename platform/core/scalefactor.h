// The one rule for a TARMED position's scale factors (is_al, is_tl) in both programs: how a blank
// one counts and is written, and which stored rows cannot be written with it; with it the one
// test of a stored row before an electronic invoice is written.
#pragma once

#include "positionamount.h"

#include <QString>

namespace Platform {

// A scale factor as it counts: a blank one (empty, blanks only, or NULL read as empty) counts 1,
// as the service grid and the documents show it. Day-clinic flat rates, the laboratory surcharge
// and rows recorded by older versions are stored without factors.
double scaleFactor(const QString &stored);

// The scale factor as an electronic invoice writes it: "1" for a blank one, else the stored text
// trimmed, "," read as ".".
QString scaleFactorText(const QString &stored);

// Whether either scale factor of a TARMED position is blank (rows of other lists carry none).
bool hasBlankScaleFactor(const PositionNumbers &n);

// Why a stored position cannot be written with its factors, "" when it can: a TARMED row with a
// blank scale factor whose stored total is not what its numbers give with the blank factor
// counted 1 (rounding of the parts and the VAT aside, at most one Rappen). Such a row was priced
// with numbers it does not show; writing it would send an amount its records contradict.
// code and date (yyyyMMdd or dd.MM.yyyy) name the position in the German text.
QString unwritableFactorRow(const PositionNumbers &n, const QString &code, const QString &date);

// Why a stored position cannot be written into an electronic invoice (XML 4.0 and 4.40), "" when
// it can: the factor rule above, or a position that bills without any text (pos_text and
// pos_text2 blank) - the standard's records need a name, and an empty one fails the schema.
// Every writer of records asks this for each position before it writes the invoice.
QString unwritableRow(const PositionNumbers &n, const QString &text, const QString &code, const QString &date);

} // namespace Platform
