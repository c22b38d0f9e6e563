// The one pricing function of service positions and its lookups per catalogue.
#pragma once

#include "positionrow.h"

#include <QString>
#include <QStringList>

// Prices one position: dispatches by list code, compared exactly, to the TARMED ("TarM"),
// medicament ("Medi"), MiGeL ("MiGe"), laboratory ("Lab"), physiotherapy ("Phy") and own-tariff
// ("Talt") lookup. Any other code gives an empty row. The date is yyyyMMdd or dd.MM.yyyy;
// language is "D", "F" or "I". message receives a German explanation from the TARMED and the
// medicament lookup only and may be null. taxPointValue is accepted for the callers' sake and used
// by no lookup. law is the service's own case's and reduced its own provider's (TARMED only).
// ownTaxPointValue, when given, is the tax-point value a stored row was priced at: the TARMED,
// laboratory and physiotherapy lookups take it where the practice keeps no list of dated values
// for the law or list, in place of the default (taxPointValue). Keeps no state and writes nothing.
PositionRow lookupPositionPrice(const QString &language, QString *message, const QString &list,
                                const QString &date, const QString &quantity, const QString &number,
                                const QString &reference, const QString &tpAl, const QString &tpTl,
                                const QString &price, const QString &taxPointValue,
                                const QString &law, bool reduced = false,
                                const QString &ownTaxPointValue = QString());

// The languages a service's catalogue row and text are looked up in, in this order: the case's
// language, then German where it is another ("I" -> "I", "D"). The lists hold every position in
// German; a position whose list has no row in the case's language takes the German one rather
// than none (a row without a text or price cannot be billed). An empty language gives {""}, no
// language condition. Every lookup of a service text by language goes through it.
QStringList serviceTextLanguages(const QString &language);

// Medicaments of tariffs/tariffs.db by Swissmedic number (also from a 13-digit GTIN beginning
// "7680") or pharmacode; the practice's own medicaments only when no official one matches.
// Empty row, with a German message, when the medicament is not found for the date; empty row
// without one when the database is missing or cannot be opened.
PositionRow lookupMedicamentPosition(const QString &language, QString *message, const QString &date,
                                     const QString &quantity, const QString &number);

// MiGeL items of tariffs/tariffs.db; text with quantity and unit, price in francs.
PositionRow lookupMigelPosition(const QString &language, QString *message, const QString &date,
                                const QString &quantity, const QString &number);

// Laboratory analyses (LABOR) priced by points and the tax-point value of "Labor" (ownTaxPointValue
// as in lookupPositionPrice).
PositionRow lookupLaborPosition(const QString &language, QString *message, const QString &date,
                                const QString &quantity, const QString &number,
                                const QString &ownTaxPointValue = QString());

// Physiotherapy positions (PHYSIO) priced by points and the tax-point value of "Physiotherapie"
// (ownTaxPointValue as in lookupPositionPrice).
PositionRow lookupPhysioPosition(const QString &language, QString *message, const QString &date,
                                 const QString &quantity, const QString &number,
                                 const QString &ownTaxPointValue = QString());

// The total of an own-tariff position, the one rule of adding and pricing again: quantity times
// unit (francs, or points) times tax-point value at full precision, rounded to the Rappen, plus
// vatRate percent VAT on that amount (as totalWithVat).
QString ownTariffTotal(double quantity, double unit, double taxPointValue, const QString &vatRate);

// The practice's own tariffs (tarife_vesk of the practice database; the number is compared
// without surrounding blanks), priced in francs or by points with the own-tariff tax-point
// value, by ownTariffTotal with the VAT rate of services. When the tariff has neither, the
// row's current price and TP AL are used; empty row when those are empty too, or when the
// practice database cannot be reached (connectDatabase shows its own notice then).
PositionRow lookupOwnTariffPosition(const QString &language, QString *message, const QString &date,
                                    const QString &quantity, const QString &number,
                                    const QString &reference, const QString &tpAl,
                                    const QString &price, const QString &taxPointValue);
