// Stand-ins of the Sumex tariff components whose catalogues the tariff tools copy:
//   MiGeL       {8E8CD8D9-54D2-11D5-B1A5-006097170BBA}, data in components/sumex_migel/
//   laboratory  {BB668C47-5BDF-11D5-B1AB-006097170BBA}, data in components/sumex_labor/
//   physiotherapy {BB668C49-5BDF-11D5-B1AB-006097170BBA}, data in components/sumex_physio/
// Each folder holds component.ini (may be empty) and TAB-separated UTF-8 tables whose first line
// names the columns; in values "\n", "\r" and "\t" stand for line feed, carriage return and TAB:
//   migel.tsv     Language, Code, Name, Quantity, Unit, TP, Interpretation, Limitation,
//                 OldCode, ValidFrom, ValidTo (dates yyyy-MM-dd, an empty ValidTo an open end)
//   labor.tsv     Language, Code, Name, TP, AnonymousCode, Limitation, ValidFrom, ValidTo
//   physio.tsv    Language, Code, Name, TP, Limitation, Interpretation, ValidFrom, ValidTo
//   tpvalues.tsv  (laboratory, physiotherapy) Law, Canton, Settlement, Value, From, To
//                 (law and canton without "en", settlement "Paper" or "Electronic", dates
//                 dd.MM.yyyy)
// Calls: Open(LanguageType) selects the language's rows, SetDate(QDateTime) the date a MiGeL
// search looks at; CreateSearch gives a search over them: SearchCode(QString[, YesNoType]) with a
// pattern ("01.01*": codes beginning so; "*": all), MoveFirst(), MoveNext() and the record
// properties by column name (ValidFrom/ValidTo as QDateTime, invalid for an open end).
// SetTreatment(CantonType, LawType, SettlementType) selects tax-point values, walked by
// GetFirstTPValue / GetNextTPValue(double&, QDateTime&, QDateTime&). SetPlaceType, SetRoleType
// and Close() are accepted.
#pragma once

#include "comobject.h"
#include "inifile.h"

namespace Platform {

class SumexTariffCatalogue
{
public:
    enum Kind { Migel, Labor, Physio };

    static QString classId(Kind kind);
    static QString folderName(Kind kind);
    static QSharedPointer<ComComponent> create(Kind kind, const ComIniFile &data,
                                               const QString &dataFolder);
};

} // namespace Platform
