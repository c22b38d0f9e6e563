// Tax-point values of the tariff lists, read from the tpw_*_vesk tables of the practice database.
#pragma once

#include <QString>

// The tax-point value of the list ("KVG", "UVG", "IVG", "MVG", "VVG", "Physiotherapie",
// "Labor", ...) valid at the date, as text. With currentDate the list is "KVG" and the date today;
// otherwise the date is dd.MM.yyyy or yyyyMMdd, an empty date meaning today. The table is
// "tpw_" + list in lower case + "_vesk"; a row is valid when datum_von <= date <= datum_bis
// (yyyyMMdd, open bounds "00000000" and "99999999"), and of several valid rows the first by nr
// wins. When the database cannot be opened or no row is valid, the list's default applies:
// billingValues for KVG, UVG, IVG and MVG (0.97 and 1.00 when not loaded), "1.00" otherwise; also
// when the practice database has no table for the list. A table that cannot be read (locked by
// another workstation) gives no value: a null text, and *error (if given) says why; the service
// must then not be priced.
QString lookupTaxPointValue(const QString &date, const QString &list, bool currentDate,
                            QString *error = nullptr);

// lookupTaxPointValue with the current-date option off.
QString taxPointValue(const QString &date, const QString &list, QString *error = nullptr);

// True for the five laws with a TARMED tax-point table of their own: "KVG", "UVG", "IVG",
// "MVG" and "VVG" (exactly so written). A TARMED service under such a law is priced at that
// law's value valid at its date; under any other law ("Andere") one tax point is one franc.
bool isTarmedTaxPointLaw(const QString &law);

// The TARMED catalogue a law's services are priced from, below the program folder:
// "tariffs/tarmed_UVG.db" for UVG, IVG and MVG (in any case of letters), "tariffs/tarmed_KVG.db"
// for KVG, VVG and any other law.
QString tarmedCatalogueFile(const QString &law);

// The list's default tax-point value, used when the database has none for a date.
QString defaultTaxPointValue(const QString &list);
