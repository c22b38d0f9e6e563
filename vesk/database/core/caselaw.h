// The law of a case as its stored code says.
#pragma once

#include <QString>
#include <QStringList>

// The laws of a case in the order of their codes (patienten_1_vesk.zahl_gesetz): "0" KVG,
// "1" UVG, "2" IVG, "3" MVG, "4" VVG, "5" Andere.
QStringList caseLawNames();

// The law of a case from its zahl_gesetz by caseLawNames (a stored law name, in any case, is that
// law); an empty or unknown code is KVG. The one reading of the code for every path that shows,
// prices or bills a case's services or chooses its catalogue (tarmedCatalogueFile).
QString lawOfCode(const QString &code);
