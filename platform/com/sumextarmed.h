// Stand-in of the Sumex TARMED validator and catalogue {BB668C4B-5BDF-11D5-B1AB-006097170BBA}.
// Its data lie in components/sumex_tarmed/ (TAB-separated UTF-8 files, first line the column
// names; docs/configuration.md has the same list):
//   component.ini   [Properties] DBVersion, DBVersionText, DBVersionDate (dd.MM.yyyy),
//                   ModulVersion, ModulVersionText; [Validation] UnknownCodeText, OpenResult
//                   (default true), OpenAbortText
//   services.tsv    Language, Code, Chapter, Name255, Name35, MechanicCode, TP_MT, TP_TT,
//                   InternalFactor_MT, InternalFactor_TT, MedicalInfo, TechnicalInfo, SideRequired,
//                   TreatmentType, ValidFrom, ValidTo (a row with an empty Language serves every
//                   one)
//   chapters.tsv    Language, Number, Text: the catalogue's chapters of the open language in file
//                   order; GetFirstChapter hands back the first, each GetNextChapter the next
//   slaves.tsv      Master, Slave: the slaves SearchSlave finds for a master, in file order
//   rules.tsv       Kind ("combination" or "inclusion"), Code, RelatedCode, Text1, Text2:
//                   FindCombination (on every search object) and FindInclusion on Code answer
//                   true, the search standing on RelatedCode, the texts handed back
//   dignities.tsv   Code, Name, Flag1, Flag2
//   sections.tsv    Code, Name, EanRequired
//   mechanic.tsv, blocks.tsv, groups.tsv   Code, Name
//   validation.tsv  Code, Condition, AbortText, Status; conditions "always",
//                   "missingDignity:<code>", "missingSection:<code>", "quantityAbove:<n>",
//                   "sideRequired", "invalidDate"
// The root object makes the sub-objects TarmedInput, Validate, Catalog, Search and Utility
// ("CreateTarmedInput" ...). Validate's AddService rejects a code missing from services.tsv with
// UnknownCodeText and a code whose validation.tsv condition holds with its AbortText; the status
// handed back is the rule's Status when one is given, else the status passed in plus one.
// Enumerations are taken as numbers or as enumerator names ("enZH", "enNo", "enGerman").
#pragma once

#include "comobject.h"
#include "inifile.h"

namespace Platform {

class SumexTarmed
{
public:
    static QString classId() { return QStringLiteral("{BB668C4B-5BDF-11D5-B1AB-006097170BBA}"); }
    static QString folderName() { return QStringLiteral("sumex_tarmed"); }
    // The root object over the data of dataFolder (with a final "/").
    static QSharedPointer<ComComponent> create(const ComIniFile &data, const QString &dataFolder);
    // An enumeration argument as its number: an integer, a number as text or an enumerator name;
    // -1 for anything else.
    static int enumValue(const QVariant &value);
};

} // namespace Platform
