// The unit and amount an XML record of a priced position writes, one rule for the XML 4.0 and
// the 4.40 writers.
#pragma once

#include <QString>

namespace Platform {

struct RecordUnit
{
    QString unit;   // the record's unit, without sign
    QString amount; // the record's amount, signed, to the Rappen
};

// A record's amount is the position's stored total, VAT included (PositionAmount::total), so the
// records agree with the stored positions, the invoice row and the document and add up to the
// balance. Its quantity x unit x unit factor x external factor gives that amount: without VAT the
// unit is the stored one (storedUnit: the price or the tax points, without sign); with VAT
// (vatRate not 0) it is the unit price with its VAT, to the Rappen where that gives the amount,
// else with as many decimals as it takes, at most six (2 x 2.41 = 4.82, 7 x 1.081 = 7.57). A
// blank factor counts 1; a quantity or factor of 0 (a position billing its stored total with a
// count of 0) keeps the stored unit. TARMED records write no unit: their amount is the total as
// well, their medical and technical parts are before VAT.
//
// Every writer of a record's unit takes it from here.
RecordUnit recordUnit(const QString &storedUnit, double total, const QString &quantity,
                      const QString &unitFactor, const QString &externalFactor, double vatRate);

} // namespace Platform
