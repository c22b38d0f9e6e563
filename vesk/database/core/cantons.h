// Swiss cantons and the trust-centre choices: canton codes from names, postal codes and lists.
#pragma once

#include <QString>
#include <QStringList>

// The two-letter upper-case code ("ZH", "BE", ... "LI") of a canton named by its abbreviation
// or its German, French or Italian name, in any letter case and with blanks around it. An
// ordered table of rules decides, the first match wins. A text that names no canton comes back
// unchanged (not trimmed, case kept).
QString cantonCode(const QString &name);

// The 26 canton codes in alphabetical order, then "LI".
QStringList cantonCodeList();

// The canton of a Swiss postal code from programFolder() + "plz_kt.txt": the two characters
// that begin five characters after the first occurrence of the code (white space simplified).
// "" when the code is empty or not found, or the file is missing.
QString cantonForPostalCode(const QString &postalCode);
// The same look-up in the text of plz_kt.txt already read (a caller looking up many codes reads
// the file once).
QString cantonInPostalTable(const QString &tableText, const QString &postalCode);

// The 24 trust-centre choices, "51 Ctésias (ohne Bild)" ... "89 TC test (mit Bild)".
QStringList trustCenterList();
