// Tax-point values of the tariff lists, read from the tpw_*_vesk tables of the practice database.
#pragma once

#include <QString>

// The tax-point value of the list ("KVG", "UVG", "IVG", "MVG", "VVG", "Physiotherapie",
// "Labor", ...) valid at the date, as text. With currentDate the list is "KVG" and the date today;
// otherwise the date is dd.MM.yyyy, d.M.yyyy or yyyyMMdd, an empty date meaning today. The table
// is "tpw_" + list in lower case + "_vesk"; a row's period runs from datum_von to datum_bis
// (yyyyMMdd; "0" or "00000000" an open start, "99999999" an open end). The value is the one of
// the row whose period covers the date, whatever the rows' numbers or order; of several covering
// rows (an older list saved with overlapping periods) the one that started last. Rows without a
// value are none. The list's default (defaultTaxPointValue) applies only to a list the practice
// does not keep: no table, no row with a value, or no practice database to be opened.
// No value (a null text, *error saying why in German) when the table cannot be read (locked by
// another workstation), when the date is none, when the practice keeps the list and no period
// covers the date (the uncovered days are named: a slip in a date, a list that starts later or
// ends), when a row that may cover the date cannot be read (a value that readTaxPointValue
// refuses, a bound that is no day, a period without a start or ending before it starts: the row
// is named), when covering rows starting on the same day give different values, and when the
// default is needed and rwerte could not be read. The service must then not be priced.
// ownValue, when given, stands in for the list's default: a stored service corrected in its date
// or count keeps the value it was priced at where the practice keeps no list of dated values,
// for the default of "Andere Abrechnungswerte" has no history (a value changed there since holds
// only for the services priced after it).
QString lookupTaxPointValue(const QString &date, const QString &list, bool currentDate,
                            QString *error = nullptr, const QString &ownValue = QString());

// lookupTaxPointValue with the current-date option off.
QString taxPointValue(const QString &date, const QString &list, QString *error = nullptr,
                      const QString &ownValue = QString());

// True for the five laws with a TARMED tax-point table of their own: "KVG", "UVG", "IVG",
// "MVG" and "VVG" (exactly so written). A TARMED service under such a law is priced at that
// law's value valid at its date; under any other law ("Andere") one tax point is one franc.
bool isTarmedTaxPointLaw(const QString &law);

// The TARMED catalogue a law's services are priced from, below the program folder:
// "tariffs/tarmed_UVG.db" for UVG, IVG and MVG (in any case of letters), "tariffs/tarmed_KVG.db"
// for KVG, VVG and any other law.
QString tarmedCatalogueFile(const QString &law);

// The list's default tax-point value, for a list the practice does not keep: for KVG, UVG, IVG
// and MVG the value of billingValues (rwerte), the built-in 0.97 / 1.00 when they were never
// loaded; "1.00" for "Labor" (the analysis list's franc). No value (null, *error in German
// naming the list and where to enter its value) for any other list (VVG, Physiotherapie: their
// values are the practice's contracts, none can be assumed), and when billingValues were loaded
// and the list's line is empty: rwerte could not be read at start.
QString defaultTaxPointValue(const QString &list, QString *error = nullptr);

// The band a tax-point value lies in, in francs: every tariff's value is a franc or so, and a
// decimal point forgotten or slipped ("092", "09.2", "0.092") lands outside it.
constexpr double kTaxPointValueMin = 0.30;
constexpr double kTaxPointValueMax = 3.00;

// The one reading of a tax-point value, for every writer of one (the tax-point lists, the
// billing values of rwerte) and for pricing: a decimal number, "." or "," as the decimal mark,
// blanks around it allowed, nothing else (no thousands mark, currency or letter). True with
// *value for a value from kTaxPointValueMin to kTaxPointValueMax; otherwise false, and *reason
// (if given) says in German what is wrong with it, naming the text.
bool readTaxPointValue(const QString &text, double *value, QString *reason = nullptr);

// The text a read value is stored as: "." as the decimal mark and as many decimals as typed, two
// at least ("0,9" gives "0.90", "0.925" stays).
QString taxPointValueToStore(const QString &text);
