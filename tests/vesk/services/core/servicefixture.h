// Shared set-up of the service tests: the sample folder with a KVG tax-point value of 0.89, a
// patient case and a TARMED percentage position.
#pragma once

#include "samplefolder.h"

// KVG tax-point value 0.89 from 01.01.2020; the patient case 1/1 (Anna Muster, KVG); the
// TARMED surcharge 00.9999 "+ 50 % Zuschlag" (TP AL 50, TP TL 20 as percentages).
inline bool prepareServiceCase(SampleFolder &f)
{
    // The inserts are chained with &&, so the first one that fails ends the set-up with false and
    // the later ones are not tried; rows already written stay in the folder. Callers check
    // f.isValid() before this call. The surcharge needs three entries under the same number: its
    // points and factors in LEISTUNG, its German text in LEISTUNG_TEXT and its list "tarmed" in
    // CODE_LISTS, which is in another file, tariffs.db. Its validity from 20180101 to 99991231 and
    // that of the tax-point value from 20200101 must cover the service dates a test uses, such as
    // 02.11.2026.
    return f.insertPractice(QStringLiteral("tpw_kvg_vesk"),
                            {QStringLiteral("wert"), QStringLiteral("datum_von"), QStringLiteral("datum_bis"),
                             QStringLiteral("nr")},
                            {{QStringLiteral("0.89"), QStringLiteral("20200101"), QStringLiteral("99999999"),
                              QStringLiteral("1")}})
           && f.insertPractice(QStringLiteral("patienten_1_vesk"),
                               {QStringLiteral("nr"), QStringLiteral("f_nr"), QStringLiteral("name"),
                                QStringLiteral("vorname"), QStringLiteral("zahl_gesetz"), QStringLiteral("zahl_nr"),
                                QStringLiteral("sprache")},
                               {{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("Muster"),
                                 QStringLiteral("Anna"), QStringLiteral("0"), QStringLiteral("30001"),
                                 QStringLiteral("D")}})
           && f.insert(QStringLiteral("tariffs/tarmed_KVG.db"), QStringLiteral("LEISTUNG"),
                       {QStringLiteral("LNR"), QStringLiteral("LEISTUNG_TYP"), QStringLiteral("TP_AL"),
                        QStringLiteral("TP_TL"), QStringLiteral("F_AL"), QStringLiteral("F_TL"),
                        QStringLiteral("GUELTIG_VON"), QStringLiteral("GUELTIG_BIS")},
                       {{QStringLiteral("00.9999"), QStringLiteral("Z"), QStringLiteral("50"), QStringLiteral("20"),
                         QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("20180101"),
                         QStringLiteral("99991231")}})
           && f.insert(QStringLiteral("tariffs/tarmed_KVG.db"), QStringLiteral("LEISTUNG_TEXT"),
                       {QStringLiteral("LNR"), QStringLiteral("SPRACHE"), QStringLiteral("BEZ_255"),
                        QStringLiteral("GUELTIG_VON"), QStringLiteral("GUELTIG_BIS")},
                       {{QStringLiteral("00.9999"), QStringLiteral("D"), QStringLiteral("+ 50 % Zuschlag"),
                         QStringLiteral("20180101"), QStringLiteral("99991231")}})
           && f.insert(QStringLiteral("tariffs/tariffs.db"), QStringLiteral("CODE_LISTS"),
                       {QStringLiteral("CODE"), QStringLiteral("LIST_TYP")},
                       {{QStringLiteral("00.9999"), QStringLiteral("tarmed")}});
}
