// The menus, sub-menus, status-line buttons and tool bars of the main window, entry by entry.
#include "menubuilder.h"

namespace MenuData {

namespace {

using C = Condition;

// Makes an ordinary entry. Shortcut comes before icon, so an entry with an icon but no shortcut
// has to pass nullptr in between, as "Neu erstellen" of "Eigene Tarife" does. The two pointers a
// caller gives for text and slot are kept as they are, so they must point to storage that lives as
// long as the program, such as string literals. The slot is only text here: a misspelt signature
// still compiles and shows up later as a disabled entry.
Item E(const char *text, const char *slot, const char *shortcut = nullptr,
       const char *icon = nullptr, Condition condition = C::Always, Mark mark = Mark::None)
{
    Item i;
    i.kind = Item::Entry;
    i.text = text;
    i.slot = slot;
    i.shortcut = shortcut;
    i.icon = icon;
    i.condition = condition;
    i.mark = mark;
    return i;
}

// An entry whose text stays German in every menu language.
Item G(const char *text, const char *slot)
{
    // Only text and slot can be given, so the condition stays Always until the caller changes it
    // in the returned copy, which the loop in buildMenus() does.
    Item i = E(text, slot);
    i.translate = false;
    return i;
}

// A separator has a condition of its own because it must vanish together with the entries it sets
// apart. A plain S() next to an entry that is not built would leave two separators in a row or one
// at the edge of the menu.
Item S(Condition condition = C::Always)
{
    Item i;
    i.kind = Item::Separator;
    i.condition = condition;
    return i;
}

// Makes a reference to a sub-menu, not the sub-menu itself. The id lands in text and must equal,
// character for character, the id of a Menu that buildMenus() also appends, because menu() finds
// it by comparing strings. There is no parameter for a condition, so a reference that depends on a
// switch is changed after its menu has been appended, as for "Kontoplan" and the two backup
// sub-menus.
Item M(const char *id, Mark mark = Mark::None)
{
    Item i;
    i.kind = Item::SubMenu;
    i.text = id;
    i.mark = mark;
    return i;
}

// Collects top-level menus and sub-menus in one flat list; nesting exists only through the ids
// that M() puts into the items. A new sub-menu therefore needs two additions, the M() in its
// parent and a Menu with the same id. The order of the list does not matter for the lookup, but
// the statements that use m.last() must directly follow the append they refer to. Ids must be
// unique, since the lookup stops at the first match.
QList<Menu> buildMenus()
{
    QList<Menu> m;
    // The same condition serves entries and separators, so a whole developer block appears or
    // disappears as one.
    const C dev = C::DefaultNotOn;

    // Built apart from its Menu because the developer entries are streamed in afterwards. When the
    // developer condition does not hold, just these five items remain, three sub-menus with a
    // separator between each; the separator that leads into the developer block is itself
    // conditional, so the menu does not end with a line.
    QList<Item> tarife = {M("Eigene Tarife"), S(), M("Metatarife"), S(), M("Eigene Medikamente")};
    // Developer entries; the last eight stay German.
    tarife << S(dev)
           << E("Inhalt aller txt-Dateien eines Ordners in Unicode-Codierung umwandeln",
                "create_Unicode_files()", nullptr, nullptr, dev)
           << S(dev)
           << E("Tarmed-Dateien für VESK aus Sumex erstellen", "create_tarmed_files()", nullptr,
                nullptr, dev)
           << S(dev)
           << E("1. Tarmed-SQLite-Datei für VESK aus Access-Datenbank erstellen", "create_tarmed_DB()",
                nullptr, nullptr, dev)
           << E("2. Tarmed-Dateien für VESK aus Tarmed-SQLite-Datei erstellen",
                "create_tarmed_DB_files()", nullptr, nullptr, dev)
           << S(dev)
           << E("Tarmed-Listen aus Sumex erstellen", "createTarmedLists()", nullptr, nullptr, dev)
           << S(dev)
           << E("Doppelte Daten aus PLZ-Liste filtern", "create_plz()", nullptr, nullptr, dev)
           << S(dev)
           << E("MediData SuperListe der Versicherer erstellen", "create_medidata_superliste()",
                nullptr, nullptr, dev)
           << E("Daten von medidata.db in Tabelle zahler_2_vesk hinzufügen",
                "add_medidata_to_zahler_2_vesk()", nullptr, nullptr, dev)
           << S(dev)
           << E("MiGeL-Liste erstellen", "create_migel()", nullptr, nullptr, dev)
           << E("Labor-Liste erstellen,  ACHTUNG: Code anpassen!!", "create_labor()", nullptr, nullptr,
                dev)
           << E("Physio-Liste erstellen", "create_physio()", nullptr, nullptr, dev)
           << E("DatenbankDatei für Medikamente erstellen", "create_medi()", nullptr, nullptr, dev)
           << E("DatenbankDatei für Medikamente: SwissMedic-Nummern mit Nullen ergänzen",
                "create_medi_fillSMNR()", nullptr, nullptr, dev)
           << E("DatenbankDatei für Medikamente: Letzten Monat auf unendlich setzen (DAT_BIS 99991231)",
                "create_medi_setDateToMax()", nullptr, nullptr, dev)
           << E("DatenbankDatei für Medikamente: Medikamente in die Datenbank sortiert speichern",
                "create_medi_sort()", nullptr, nullptr, dev)
           << E("Code-Liste für alle (Tarmed/Medi/MiGeL/Labor/Physio) erstellen", "create_allCodes()",
                nullptr, nullptr, dev)
           << S(dev)
           << E("Update Datum von Heute in tariffs.db setzen", "create_update_tariffs()", nullptr,
                nullptr, dev)
           << S(dev)
           << E("Homöopathie aus tariffs.db exportieren", "export_homeopathie()", nullptr, nullptr,
                dev)
           << E("Homöopathie in tariffs.db importieren", "import_homeopathie()", nullptr, nullptr, dev)
           << S(dev)
           << E("Index für Tabelle MEDIKAMENTE in tariffs.db erstellen", "create_index_tariffs()",
                nullptr, nullptr, dev)
           << S(dev)
           << E("Labor-TPWerte erstellen", "create_labor_tpwerte()", nullptr, nullptr, dev)
           << E("Physio-TPWerte erstellen", "create_physio_tpwerte()", nullptr, nullptr, dev)
           << E("TPV-Liste für Tarmed erstellen", "create_tpwerte()", nullptr, nullptr, dev)
           << S(dev)
           << E("Medi-Listen erstellen: Alte Funktion (nicht mehr verwenden)", "create_medi_old()",
                nullptr, nullptr, dev)
           << S(dev);
    // Pairs of text and slot for the entries made with G(). Their order here is their order at the
    // bottom of the menu, after the closing separator of the translated developer entries.
    const QList<QPair<const char *, const char *>> untranslated = {
        {"Tarmed-Liste erstellen", "create_tarmed()"},
        {"Debug-TEST 1", "test()"},
        {"Konvertiert DB (TEST 2)", "test2()"},
        {"Debug-TEST 3", "test3()"},
        {"Debug-TEST 4: Tarmed-Listen 00-38", "test4()"},
        {"MasterSl-Liste und Körperliste (alte Vesk)", "test5()"},
        {"Tarmed_code-Liste (tar_code) (alte Vesk)", "create_tarcode_kptarmed()"},
        {"Liste Tarmed_Kumulationen", "test7()"},
    };
    for (const auto &e : untranslated) {
        Item i = G(e.first, e.second);
        // G() leaves the condition at Always; without this line these entries would show up for
        // every program type. It has to be set before the append, because the list stores a copy
        // of the item.
        i.condition = dev;
        tarife << i;
    }
    // The list takes the items as they are now, so anything streamed into tarife after this line
    // would not reach the menu. The id has no trailing blank while the title has one; lookups must
    // use the id.
    m << Menu{"Tarife", "Tarife ", true, tarife};

    // First of the three sub-menus named in "Tarife". For a sub-menu id and title are the same
    // text, without the trailing blank that many top-level titles carry.
    m << Menu{"Eigene Tarife", "Eigene Tarife", true,
              {E("Neu erstellen", "tarifNew()", nullptr, "tarifNew"),
               E("Auflisten", "tarifeListShow()", "Ctrl+E", "tarifList"), S(),
               E("Exportieren in Datei", "tarifeExport()"), S(),
               E("Hinzufügen aus Datei", "tarifeAddImport()"),
               E("Importieren aus Datei", "tarifeImport()")}};
    // Mirrors "Eigene Tarife" with its own slots and adds the update of the position values at the
    // end. Its shortcut must differ from the Ctrl+E of the other list, since Qt triggers neither
    // action when two active ones share a key sequence.
    m << Menu{"Metatarife", "Metatarife", true,
              {E("Neu erstellen", "metatarifNew()", nullptr, "metaNew"),
               E("Auflisten", "metatarifeList()", "Ctrl+M", "metaList"), S(),
               E("Exportieren in Datei", "metatarifeExport()"), S(),
               E("Hinzufügen aus Datei", "metatarifeAddImport()"),
               E("Importieren aus Datei", "metatarifeImport()"), S(),
               E("Aktualisieren der Positionswerte", "metatarifeActualize()")}};
    m << Menu{"Eigene Medikamente", "Eigene Medikamente", true,
              {E("Erfassen", "mediOwnImport()"), S(), E("Löschen (alle)", "mediOwnDelete()")}};

    // Mixes plain entries with references to two sub-menus that follow below. The expert import
    // has no condition here, unlike the one under "Kostenträger", which exists only for developer
    // program types.
    m << Menu{"Patienten",
              "Patienten ",
              true,
              {M("Neu erfassen"), S(), E("Neu erfassen mit Versichertenkarte", "kundeNewCard()"),
               S(), M("Auflisten zur Verwaltung"), S(),
               E("Adressliste", "kundenAdresses()", "Ctrl+A"),
               E("Pat. nach Telefon suchen", "kundenListTelShow()"), S(),
               E("Geburtstagsliste", "kundenBirthdays()"), S(),
               E("Exportieren in Datei", "kundenExport()"),
               E("Hinzufügen aus Datei", "kundenAddImport()"), S(),
               E("Importieren aus Datei (Experte)", "kundenImportExpert()"),
               E("Personenliste importieren", "kundenImportTabFile()")}};
    // The same words are used as plain entries under "Kostenträger" and "Therapeuten". That does
    // not clash, because only items of kind SubMenu refer to an id; turning one of those entries
    // into a sub-menu would need a different id, or it would lead to this patient menu.
    m << Menu{"Neu erfassen", "Neu erfassen", true,
              {E("Wichtigste Daten", "kundeNewQuick()", "Ctrl+N", "patNew"),
               E("Alle Daten", "kundeNew()", "Ctrl+D")}};
    m << Menu{"Auflisten zur Verwaltung", "Auflisten zur Verwaltung", true,
              {E("In Behandlung", "kundenListTreatShow()", "Ctrl+B", "patList"), S(),
               E("Austritte", "kundenListOutShow()"), E("Alle", "kundenListAllShow()")}};

    m << Menu{"KG", "KG ", true, {E("Verlauf", "kgVerlauf()")}};

    // The last separator and the expert import share the developer condition. Without it the menu
    // ends with "Importieren aus Datei" and no line below.
    m << Menu{"Kostenträger", "Kostenträger ", true,
              {E("Neu erfassen", "garantNew()", nullptr, "garNew"),
               E("Auflisten", "garantListShow()", "Ctrl+G", "garList"), S(),
               E("Exportieren in Datei", "garantenExport()"), S(),
               E("Hinzufügen aus Datei", "garantenAddImport()"),
               E("Aktualisieren aus Datei", "garantenActualizeImport()"), S(),
               E("Importieren aus Datei", "garantenImport()"), S(dev),
               E("Importieren aus Datei (Experte)", "garantenImportExpert()", nullptr, nullptr, dev)}};

    // The sub-menu reference comes last and its separator is unconditional, as is the reference,
    // so the two stay together under all switches.
    m << Menu{"Therapeuten", "Therapeuten ", true,
              {E("Neu erfassen", "therapeutNew()", nullptr, "therNew"),
               E("Auflisten", "therapeutListShow()", "Ctrl+T", "therList"), S(),
               E("Exportieren in Datei", "therapeutenExport()"),
               E("Importieren aus Datei", "therapeutenImport()"), S(),
               M("Therapeut auswählen für")}};
    m << Menu{"Therapeut auswählen für", "Therapeut auswählen für", true,
              {E("Rechnungssteller Original", "chooseTherapeutRechnung()"),
               E("Leistungserbringer Original", "chooseTherapeutLeistung()"), S(),
               E("Rechnungssteller Rückf.beleg/Kopie", "chooseTherapeutKopie()"),
               E("Leistungserbringer Rückf.beleg/Kopie", "chooseTherapeutLeistungKopie()"), S(),
               E("Zahlungsempfänger (Einzahl.schein)", "chooseTherapeutEZ()"), S(),
               E("Für alle Funktionen", "chooseTherapeutForAll()")}};

    // The first three items are alternatives by the day clinic switch. When it is on, "LEnew()"
    // appears without a shortcut and "TK_LEnew()" takes Ctrl+L; when it is not, only the third
    // item is built and Ctrl+L belongs to "LEnew()". So the key sequence is given to one action in
    // either case. "Rechnungsdaten ändern" can drop out without trace, because the entry after it
    // shares its separators.
    m << Menu{"LE/Faktura", "LE/Faktura", true,
              {E("Leistungen erfassen/fakturieren", "LEnew()", nullptr, "LEerfass", C::DayClinicOn),
               E("TK-Leistungen erfassen/fakturieren", "TK_LEnew()", "Ctrl+L", nullptr, C::DayClinicOn),
               E("Leistungen erfassen/fakturieren", "LEnew()", "Ctrl+L", "LEerfass", C::DayClinicNotOn),
               S(), E("Tarmed-Leistungen mit Pat.liste erfassen", "addTarmedforMany()"), S(),
               E("Rechnungen generieren", "generateBills()"), S(),
               E("Rechnungen suchen/drucken", "billSearchPrint()", "Ctrl+R", "printAll"), S(),
               M("Rechnungen in Serie drucken"), S(), M("Rechnungen exportieren in Ordner"), S(),
               E("Alle Rech. auf 'Verschickt' setzen", "allBillsSended()"), S(),
               M("Rechnungsdatum"), M("Rechnungsnummer"), S(), M("Nicht verrechnete Leistungen"),
               M("Verrechnete Leistungen"), S(),
               E("Zahlungseingänge / Mahnungen", "ZElist()", nullptr, "ze"), S(),
               E("Alte Rechnung neu erstellen", "recreateBill()"), S(),
               E("Rechnungsdaten ändern", "changeBillOld()", nullptr, nullptr, dev),
               E("Letzte Rechnungen zurückgenerieren", "regenerateBills()"), S(),
               E("Letzte Rechnung löschen", "deleteBillDef()")}};
    // This and the export menu after it offer the same three selections, by number, by date and
    // not yet sent, but with separate slots for printing and for export. A further selection would
    // need an entry and a slot in each.
    m << Menu{"Rechnungen in Serie drucken", "Rechnungen in Serie drucken", true,
              {E("nach Nummer", "printBillsNr()"), E("nach Datum", "printBillsDate()"), S(),
               E("noch nicht verschickte", "printBillsNotSended()")}};
    m << Menu{"Rechnungen exportieren in Ordner", "Rechnungen exportieren in Ordner", true,
              {E("nach Nummer", "exportBillsNr()"), E("nach Datum", "exportBillsDate()"), S(),
               E("noch nicht verschickte", "exportBillsNotSended()")}};
    // The two entries form a choice. Their marks let MainMenus find the actions later, and
    // setChoiceMarks() checks one and unchecks the other. MainMenus keeps one action for each
    // mark, so a mark must not be given to two entries that can be built at the same time.
    m << Menu{"Rechnungsdatum", "Rechnungsdatum", true,
              {E("minimales einstellen", "setBillDate()", nullptr, nullptr, C::Always,
                 Mark::BillDateManual),
               E("automatisieren", "setBillDateAuto()", nullptr, nullptr, C::Always,
                 Mark::BillDateAuto)}};
    // Built like "Rechnungsdatum" but with its own pair of marks, so the choice for the number is
    // independent of the one for the date.
    m << Menu{"Rechnungsnummer", "Rechnungsnummer", true,
              {E("minimale einstellen", "setBillNumber()", nullptr, nullptr, C::Always,
                 Mark::BillNumberManual),
               E("automatisieren", "setBillNumberAuto()", nullptr, nullptr, C::Always,
                 Mark::BillNumberAuto)}};
    m << Menu{"Nicht verrechnete Leistungen", "Nicht verrechnete Leistungen", true,
              {E("Exportieren in Datei", "exportLEtoFile()"), S(),
               E("Hinzufügen aus Datei", "addLEfromFile()")}};
    // "Verrechnete Leistungen" is also the text of a plain entry in the "SQL" menu; that one has a
    // slot and does not lead here.
    m << Menu{"Verrechnete Leistungen", "Verrechnete Leistungen", true,
              {E("Kopieren aus Rechnung", "copyLEfromBill()")}};

    // Title and id are equal here, as for "LE/Faktura" and "Fenster"; the trailing blank is not a
    // rule for all top-level menus, so it must not be relied on to tell them from sub-menus.
    m << Menu{"Transfer", "Transfer", true,
              {M("Trustcenter"), S(), M("MediData"), S(), M("Gestellte Rechnung"), S(),
               E("Rech.nummern / Leistungszeitraum", "billNumbersPerYearLE()"), S(),
               E("XML-Erstellung: Protokoll anzeigen", "showCreateXMLProtocols()")}};
    // translateTitle is false for this menu and the next, as their titles are proper names. The
    // flag concerns the title only; the entries inside keep the default of E() and are open to
    // translation.
    m << Menu{"Trustcenter", "Trustcenter", false,
              {E("XML: Elektronische Dateien erstellen", "createXMLforTransferTrustCenter()", nullptr,
                 "createXFiles"),
               E("XML: Dateien anzeigen/versenden", "showFilesForTransferTrustCenter()", nullptr,
                 "transfer")}};
    // Holds one pair of entries for each XML version, and the pairs use different slots: the names
    // for 4.4 end in 440, those for 4.0 have no suffix. "Protokolle" at the end is a third level,
    // reached from "Transfer" through this menu.
    m << Menu{"MediData", "MediData", false,
              {E("XML Version 4.4: Elektronische Dateien erstellen",
                 "createXMLforTransferMediData440()", nullptr, "transfer"),
               E("XML Version 4.4: Dateien anzeigen/versenden", "showFilesForTransferMediData440()",
                 nullptr, "transfer"),
               S(),
               E("XML Version 4.0: Elektronische Dateien erstellen", "createXMLforTransferMediData()",
                 nullptr, "createXFiles"),
               E("XML Version 4.0: Dateien anzeigen/versenden", "showFilesForTransferMediData()",
                 nullptr, "transfer"),
               S(), E("XML: Versandte Dateien abholen", "medidataGetInvoiceSentList()"), S(),
               E("XML: Antworten abholen", "medidataResponseList()"), S(), M("Protokolle")}};
    m << Menu{"Protokolle", "Protokolle", true,
              {E("MediData: Info.log", "mediDataInfoLog()"),
               E("MediData: Warning.log", "mediDataWarningLog()"),
               E("MediData: Error.log", "mediDataErrorLog()"),
               E("MediData: Debug.log", "mediDataDebugLog()"),
               E("MediData: Summary.log", "mediDataSummaryLog()"), S(),
               E("VESK: Transfer.log", "mediDataVeskTransferLog()")}};
    // Also leads to a third level. The long id of the inner menu is written out twice, here and in
    // its own Menu, and both spellings must stay identical or the lookup returns null.
    m << Menu{"Gestellte Rechnung", "Gestellte Rechnung", true,
              {E("Überprüfen", "validateBillBasicData()"), S(),
               M("Stammdaten für elektronischen Versand ändern")}};
    m << Menu{"Stammdaten für elektronischen Versand ändern",
              "Stammdaten für elektronischen Versand ändern", true,
              {E("Patient", "changeBillBasicDataKunde()"), E("Versicherung", "changeBillBasicDataGarant()"),
               E("Therapeut", "changeBillBasicDataTherapeut()")}};

    const C fin = C::FinanceOn;
    // Each entry and separator carries the finance condition, and menuBar() puts the same
    // condition on the whole menu. An addition should carry it too, so that nothing is left over
    // when finance is off.
    m << Menu{"Buchhaltung", "Buchhaltung ", true,
              {M("Kontoplan"), S(fin),
               E("Kontoauszug PTT Import", "financePostDataImport()", nullptr, nullptr, fin), S(fin),
               E("Dateien gescannter Belege umbenennen", "financeFilesRename()", nullptr, nullptr, fin),
               S(fin),
               E("XML-Kontoauszüge PTT mit Avis/ESR anzeigen", "financePostXmlImport()", nullptr,
                 nullptr, fin),
               E("HTML-Kontoauszüge PTT mit Avis/ESR anzeigen", "financePostHtmImport()", nullptr,
                 nullptr, fin),
               S(fin),
               E("Einzelner  XML-Kontoauszug PTT anzeigen", "financePostShowKonaus()", nullptr,
                 nullptr, fin),
               E("Einzelner HTML-Kontoauszug PTT anzeigen", "financePostHtmShow()", nullptr, nullptr,
                 fin),
               S(fin),
               E("Einzelner XML-Avis PTT anzeigen", "financePostShowAvis()", nullptr, nullptr, fin),
               E("Einzelner PDF-Avis PTT anzeigen", "financePostShowPdfAvis()", nullptr, nullptr, fin),
               S(fin),
               E("XML-Datei in Baum-Liste anzeigen", "financePostXmlShowTree()", nullptr, nullptr, fin),
               E("XML-Datei im XML-Editor anzeigen", "financePostXmlShowText()", nullptr, nullptr,
                 fin)}};
    // M() gave the reference to "Kontoplan" the condition Always; this sets it to the finance
    // condition like its neighbours. It relies on "Buchhaltung" still being the last menu in the
    // list and "Kontoplan" still being its first item, so neither a new menu above this line nor a
    // new first item is possible without adapting it.
    m.last().items.first().condition = fin;
    // Repeats the finance condition on its own items, because the condition on the reference in
    // the parent belongs to that one item and is not passed on to this Menu.
    m << Menu{"Kontoplan", "Kontoplan", true,
              {E("Anzeigen", "financePlanShow()", nullptr, nullptr, fin), S(fin),
               E("Importieren aus Datei", "financePlanImport()", nullptr, nullptr, fin),
               E("Exportieren in Datei", "financePlanExport()", nullptr, nullptr, fin)}};

    // The four slots and icon keys return in the "Krypt" tool bar. Menu and tool bar are separate
    // tables, so a renamed slot has to be changed in both.
    m << Menu{"Krypt", "Krypt ", true,
              {E("Eine Datei verschlüsseln", "encryptFile()", nullptr, "crypt"),
               E("Eine Datei entschlüsseln", "decryptFile()", nullptr, "decrypt"), S(),
               E("Ordner mit Inhalt in eine Datei verschlüsseln", "encryptDir()", nullptr, "cryptDir"),
               E("Ordner mit Inhalt aus einer Datei entschlüsseln", "decryptDir()", nullptr,
                 "decryptDir")}};

    // The first entry and the separator after it are conditional together; otherwise the menu
    // would begin with a line when the developer entry is not built.
    m << Menu{"SQL", "SQL ", true,
              {E("Verrechnete Leistungen", "analyseTarifs()", nullptr, nullptr, dev), S(dev),
               E("SQL-Abfrage (für Experten)", "sqlToList()"), S(),
               E("Statistik Diagnosen", "diagnosenToList()")}};

    // The positions of the items matter because of the two statements that follow: 0 is
    // "Einstellungen", 1 a separator, 2 "Manuelles Backup", 3 "Automatisches Backup".
    m << Menu{"Backup", "Backup ", true,
              {E("Einstellungen", "setBackupOptions()", nullptr, nullptr, dev), S(dev),
               M("Manuelles Backup"), M("Automatisches Backup"), S(dev),
               E("Restore (Daten wiederherstellen)", "restore()", nullptr, nullptr, dev), S(dev),
               E("Protokoll anzeigen", "backupShowLog()", nullptr, nullptr, dev)}};
    // Items 2 and 3 are the two sub-menu references, which M() left at Always. Inserting something
    // before them shifts the positions, and the condition would then go to the wrong items. The
    // statements must also come before the next append, since m.last() would then mean "Manuelles
    // Backup".
    m.last().items[2].condition = dev;
    m.last().items[3].condition = dev;
    m << Menu{"Manuelles Backup", "Manuelles Backup", true,
              {E("Daten+Einstellungen (Minimal-Backup)", "backupDatOpt()", nullptr, nullptr, dev),
               S(dev), E("Ganze Quellordner (vesk0000)", "backup0000()", nullptr, nullptr, dev), S(dev),
               E("Selbst gewählter Ordner", "backupOwn()", nullptr, nullptr, dev)}};
    m << Menu{"Automatisches Backup", "Automatisches Backup", true,
              {E("Daten+Einstellungen (empfohlen)", "setBackupAutoDatOpt()", nullptr, nullptr, dev),
               S(dev), E("Alles (ganze Quellordner)", "setBackupAuto()", nullptr, nullptr, dev)}};

    m << Menu{"Ordner", "Ordner ", true, {E("VESK-Ordner öffnen", "openVESK0000()")}};

    // Marks of two kinds occur here. Validator and Birthdays sit on plain entries, while the five
    // from Reporting to LabSupplement sit on the references to the switch sub-menus; the entries
    // inside those sub-menus have marks of their own ending in Switch. The window can thus reach
    // the outer entry and the inner one separately.
    m << Menu{"Einstellungen", "Einstellungen ", true,
              {E("Datenbank Verbindung", "optionConnectDB()"), S(),
               E("Taxpunktwerte", "option_TPWerte()"),
               E("Andere Abrechnungswerte ('Eigene', MwSt, ...)", "optionMWSt()"), S(),
               E("Validator", "option_validator()", nullptr, nullptr, C::Always, Mark::Validator), S(),
               M("Rechnung"), M("Einzahlungsschein"), M("Mahnungstexte"), S(),
               E("ESR-Recorddateien", "optionESRfiles()"), S(), M("Tarife Startanzeige"), S(),
               E("Pfade+Namen von Word/Excel", "optionPathWordExcel()"), S(),
               E("PDF-Anzeige", "optionPDFviewer()"), S(),
               E("Pat.-Stammdatenanzeige", "optionDataKunde()"), S(),
               M("Meldungen Berichterstattung", Mark::Reporting), S(),
               M("Reduktionsfaktor bei nicht FMH-Facharzt", Mark::Reduction), S(),
               M("Medkey-RFE-Code", Mark::Rfe), S(), M("Medikamente EAN(13-stellig)", Mark::MediEan),
               S(), M("Labor Zuschlag", Mark::LabSupplement), S(),
               E("Geburtstagsanzeige", "optionBirthdays()", nullptr, nullptr, C::Always,
                 Mark::Birthdays),
               S(), E("Systemdatum/-uhrzeit mit Atomzeitserver einstellen", "setAtomTime()"), S(),
               E("Farbeinstellungen Listenfenster", "optionListColors()", nullptr, "colorList"),
               E("Farbeinstellungen Eingabefenster", "optionInputColors()", nullptr, "colorInput"), S(),
               E("Schrifteinstellungen", "optionFont()"), E("Schrift Standard", "optionFontStd()"), S(),
               E("Sprache der Menüs", "optionMenusLanguage()"), S(),
               E("Nachrichten beim Start", "optionsServerMessages()"),
               E("Nachrichten jetzt abrufen", "showServerMessagesImmediate()"), S(),
               E("Passwort ändern", "optionAlterPassword()")}};
    // This menu is about how a bill looks and is printed; its id "Rechnung" differs from
    // "Rechnungsdatum" and "Rechnungsnummer" under "LE/Faktura", and since menu() compares whole
    // strings the common beginning does no harm.
    m << Menu{"Rechnung", "Rechnung", true,
              {E("ESR", "optionBillESR()"), S(), E("Titel TP/TG", "optionBillTitle()"),
               E("Wasserzeichen 'Kopie'", "optionBillCopySign()"),
               E("Wasserzeichen 'Vorschau'", "optionBillPreviewSign()"), S(),
               E("Adressat", "optionBillAdress()"), S(), E("Postfach Text", "optionBillPostfach()"), S(),
               E("Kalendarium", "optionBillKalendarium()"), S(),
               E("Zahlungsfrist", "optionBillPaytime()"), S(),
               E("Text Nachforderung TL", "optionNachforderungTL()"), S(),
               E("Standarddiagnose", "optionStdDiagnose()"), S(), E("Drucken", "optionBillPrint()"), S(),
               E("Logo laden/einschalten", "loadIconForBill()"),
               E("Logo ausschalten", "setOffIconForBill()")}};
    m << Menu{"Einzahlungsschein", "Einzahlungsschein", true,
              {E("Plazierungen", "optionPayment()"), E("Kontodaten", "optionKonto()")}};
    m << Menu{"Mahnungstexte", "Mahnungstexte", true,
              {E("Text für 1. Mahnung", "optionRemind_1()"), E("Text für 2. Mahnung", "optionRemind_2()"),
               E("Text für 3. Mahnung", "optionRemind_3()")}};
    // The third pair handled by setChoiceMarks(), through its parameter tariffDateKept: true
    // stands for the second entry, which keeps the chosen date, and false for the first.
    m << Menu{"Tarife Startanzeige", "Tarife Startanzeige", true,
              {E("automatisch auf Heute setzen", "setTariffsToToday()", nullptr, nullptr, C::Always,
                 Mark::TariffsToday),
               E("manuell gewähltes Datum beibehalten", "setTariffsToOwnDate()", nullptr, nullptr,
                 C::Always, Mark::TariffsOwnDate)}};
    // "Ausschalten" and "Einschalten" have opposite conditions, the same slot and the same mark.
    // With reporting on only the first is built, with reporting off only the second, so the shared
    // mark still leads to one action. Conditions are read once at building time, so after a switch
    // the text has to be changed through that mark. "Liste" and its separator stay in both states.
    m << Menu{"Meldungen Berichterstattung", "Meldungen Berichterstattung", true,
              {E("Ausschalten", "switchReporting()", nullptr, nullptr, C::ReportingOn,
                 Mark::ReportingSwitch),
               E("Einschalten", "switchReporting()", nullptr, nullptr, C::ReportingOff,
                 Mark::ReportingSwitch),
               S(), E("Liste", "setReportingList()")}};
    // Follows the same pattern of two exclusive entries with one mark, but has nothing below them,
    // so exactly one entry is built.
    m << Menu{"Reduktionsfaktor bei nicht FMH-Facharzt", "Reduktionsfaktor bei nicht FMH-Facharzt", true,
              {E("Ausschalten", "switchDavUzodoFAKTOR()", nullptr, nullptr, C::ReductionOn,
                 Mark::ReductionSwitch),
               E("Einschalten", "switchDavUzodoFAKTOR()", nullptr, nullptr, C::ReductionOff,
                 Mark::ReductionSwitch)}};
    // As with reporting, the list entry is there whether the switch is on or off; only the first
    // entry depends on it.
    m << Menu{"Medkey-RFE-Code", "Medkey-RFE-Code", true,
              {E("Ausschalten", "switchRFEcode()", nullptr, nullptr, C::RfeOn, Mark::RfeSwitch),
               E("Einschalten", "switchRFEcode()", nullptr, nullptr, C::RfeOff, Mark::RfeSwitch), S(),
               E("Liste", "setRFEcodelist()")}};
    m << Menu{"Medikamente EAN(13-stellig)", "Medikamente EAN(13-stellig)", true,
              {E("Ausschalten", "switchMediEAN()", nullptr, nullptr, C::MediEanOn, Mark::MediEanSwitch),
               E("Einschalten", "switchMediEAN()", nullptr, nullptr, C::MediEanOff,
                 Mark::MediEanSwitch)}};
    // A further switch of this kind needs two conditions, on and off, two marks, one for the
    // reference under "Einstellungen" and one for the pair, and a Menu like this one.
    m << Menu{"Labor Zuschlag", "Labor Zuschlag", true,
              {E("Ausschalten", "switchLaborSuffix()", nullptr, nullptr, C::LabSupplementOn,
                 Mark::LabSupplementSwitch),
               E("Einschalten", "switchLaborSuffix()", nullptr, nullptr, C::LabSupplementOff,
                 Mark::LabSupplementSwitch)}};

    // The first ten entries share slots and icon keys with the "Fenster" tool bar, where the tool
    // tips are worded more fully. "Alle schliessen" is the exception: it has no icon and no button
    // there.
    m << Menu{"Fenster", "Fenster", true,
              {E("Alle überlappen", "childsCascade()", nullptr, "cascadeWin"),
               E("Alle verteilen", "childsTile()", nullptr, "tileWin"),
               E("Alle minimieren", "childsMinimize()", nullptr, "allMinWin"), S(),
               E("Alle nebeneinander", "childsSetV()", nullptr, "verticalWin"),
               E("Alle untereinander", "childsSetH()", nullptr, "horizontalWin"), S(),
               E("Sichtbare nebeneinander", "childsActiveSetV()", nullptr, "verVisWin"),
               E("Sichtbare untereinander", "childsActiveSetH()", nullptr, "horVisWin"), S(),
               E("Aktives zentrieren", "childCenter()", nullptr, "centerWin"),
               E("Aktives in der Vertikale maximieren", "childExtendInV()", nullptr, "extendWinVert"),
               E("Aktives einplazieren", "childExtendInPlace()", nullptr, "extendWin"), S(),
               E("Alle schliessen", "childsClose()")}};

    m << Menu{"Hilfe", "Hilfe ", true,
              {E("VESK Hilfe", "veskStartHelp()"), S(), E("TARMED Hilfe", "tarmedHelp()"),
               E("TARMED Online", "browseTarmedOnline()"), S(), E("SQL-Kurs", "sqlHelp()"), S(),
               E("Kalender", "calendarShow()"), S(), E("Homepage VESK", "browseVESK()"),
               E("Info", "info()")}};

    // The separator after the first entry is always there, the one after the four developer
    // entries is not. Without those entries "Tarife updaten" and "VESK mit MediData updaten" are
    // therefore parted by a single line instead of two.
    m << Menu{"Update", "Update ", true,
              {E("Tarife updaten (Medi/Labor/Physio/MiGeL)", "tariffsUpdate()"), S(),
               E("Medikamenten-Liste updaten", "mediListUpdate()", nullptr, nullptr, dev),
               E("Labor-Liste", "labListUpdate()", nullptr, nullptr, dev),
               E("Physiotherapie-Liste", "physioListUpdate()", nullptr, nullptr, dev),
               E("MiGe-Liste", "migelUpdate()", nullptr, nullptr, dev), S(dev),
               E("VESK mit MediData updaten", "veskUpdateProof()")}};
    return m;
}

} // namespace

const QList<Menu> &menus()
{
    // Built at the first call and kept until the program ends, so references and the pointers from
    // menu() stay valid. The table holds the items for all conditions at once; which of them exist
    // is decided later against MenuSwitches, so the table does not depend on when it is first
    // asked for.
    static const QList<Menu> all = buildMenus();
    return all;
}

// Searches from the front and compares the whole text, case included. menu("Tarife") finds the
// first Menu, while the title "Tarife " with its blank finds nothing. Callers must be ready for
// null when an id comes from outside these tables.
const Menu *menu(const QString &id)
{
    for (const Menu &m : menus()) {
        // The ids are byte strings with umlauts, as in "Kostenträger", so they are decoded as
        // UTF-8 before comparing; this file must stay saved in that encoding.
        if (QString::fromUtf8(m.id) == id)
            return &m;
    }
    return nullptr;
}

const QList<MenuBarEntry> &menuBar()
{
    // Ids, not titles, so without trailing blanks. Three menus depend on a switch: "KG",
    // "Buchhaltung" and "Backup". For the latter two the items inside carry the same condition, so
    // bar and contents agree; the entry of "KG" is unconditional and only this table hides the
    // menu.
    static const QList<MenuBarEntry> bar = {
        {"Tarife", C::Always},         {"Patienten", C::Always},  {"KG", C::KgOn},
        {"Kostenträger", C::Always},   {"Therapeuten", C::Always}, {"LE/Faktura", C::Always},
        {"Transfer", C::Always},       {"Buchhaltung", C::FinanceOn}, {"Krypt", C::Always},
        {"SQL", C::Always},            {"Backup", C::DefaultNotOn}, {"Ordner", C::Always},
        {"Einstellungen", C::Always},  {"Fenster", C::Always},    {"Hilfe", C::Always},
        {"Update", C::Always},
    };
    return bar;
}

const QStringList &allMenusPopup()
{
    // Exactly the menus that menuBar() lists with Always, in the same order. The three conditional
    // ones are absent, which is why plain ids are enough here. A new unconditional menu has to be
    // added to both lists by hand.
    static const QStringList ids = {
        QStringLiteral("Tarife"),        QStringLiteral("Patienten"), QStringLiteral("Kostenträger"),
        QStringLiteral("Therapeuten"),   QStringLiteral("LE/Faktura"), QStringLiteral("Transfer"),
        QStringLiteral("Krypt"),         QStringLiteral("SQL"),       QStringLiteral("Ordner"),
        QStringLiteral("Einstellungen"), QStringLiteral("Fenster"),   QStringLiteral("Hilfe"),
        QStringLiteral("Update"),
    };
    return ids;
}

const QList<ToolBar> &toolBars()
{
    // The order is what MainMenus::toolBars() promises to its callers, so bars must not be
    // rearranged lightly. Rows starting with true are separators and carry no other data. Buttons
    // have no condition, so "LEnew()" is offered here whatever the day clinic switch says. For
    // "Format / Farben" the settings key is the shorter "Format"; changing a key would lose the
    // stored visibility of that bar. The slots "zoomIn()", "zoomOut()" and "quitMain()" are found
    // only here, not in a menu.
    static const QList<ToolBar> bars = {
        {"Verwaltung", false, "Verwaltung", false, "Verwaltung",
         {{false, "Neuen Tarif erfassen", "tarifNew()", "tarifNew"},
          {false, "Tarifliste", "tarifeListShow()", "tarifList"},
          {true, nullptr, nullptr, nullptr},
          {false, "Neuen Metatarif erstellen", "metatarifNew()", "metaNew"},
          {false, "Metatarifliste = Positionsgruppen aus Tarmed/Medi/MiGel/Labor/Physio",
           "metatarifeList()", "metaList"},
          {true, nullptr, nullptr, nullptr},
          {false, "Neuen Patienten erfassen", "kundeNewQuick()", "patNew"},
          {false, "Patientenliste (i. Beh.)", "kundenListTreatShow()", "patList"},
          {true, nullptr, nullptr, nullptr},
          {false, "Neuen Kostenträger erfassen", "garantNew()", "garNew"},
          {false, "Kostenträgerliste", "garantListShow()", "garList"},
          {true, nullptr, nullptr, nullptr},
          {false, "Neuen Therapeuten erfassen", "therapeutNew()", "therNew"},
          {false, "Therapeutenliste", "therapeutListShow()", "therList"},
          {true, nullptr, nullptr, nullptr},
          {false, "Leistungen erfassen", "LEnew()", "LEerfass"},
          {false, "Alle Rechnungen suchen/drucken", "billSearchPrint()", "printAll"},
          {false, "Zahlungseingänge erfassen", "ZElist()", "ze"}}},
        {"Krypt", true, "Krypt", false, "Krypt",
         {{false, "Datei verschlüsseln", "encryptFile()", "crypt"},
          {false, "Datei entschlüsseln", "decryptFile()", "decrypt"},
          {true, nullptr, nullptr, nullptr},
          {false, "Ordner mit Inhalt in eine Datei verschlüsseln", "encryptDir()", "cryptDir"},
          {false, "Ordner mit Inhalt aus einer Datei entschlüsseln", "decryptDir()", "decryptDir"}}},
        {"Fenster", true, "Fenster", false, "Fenster",
         {{false, "Alle Fenster überlappend anordnen", "childsCascade()", "cascadeWin"},
          {false, "Alle Fenster sichtbar aufteilen", "childsTile()", "tileWin"},
          {false, "Alle Fenster minimieren", "childsMinimize()", "allMinWin"},
          {true, nullptr, nullptr, nullptr},
          {false, "Alle Fenster nebeneinander anordnen", "childsSetV()", "verticalWin"},
          {false, "Alle Fenster untereinander anordnen", "childsSetH()", "horizontalWin"},
          {true, nullptr, nullptr, nullptr},
          {false, "Nicht minimierte Fenster nebeneinander anordnen", "childsActiveSetV()", "verVisWin"},
          {false, "Nicht minimierte Fenster untereinander anordnen", "childsActiveSetH()", "horVisWin"},
          {true, nullptr, nullptr, nullptr},
          {false, "Aktives Fenster zentrieren", "childCenter()", "centerWin"},
          {false, "Aktives Fenster in der Vertikale maximieren", "childExtendInV()", "extendWinVert"},
          {false, "Aktives Fenster einplazieren", "childExtendInPlace()", "extendWin"}}},
        {"Format / Farben", true, "Format / Farben", true, "Format",
         {{false, "Schrift vergrössern", "zoomIn()", "zoomIn"},
          {false, "Schrift Standardgrösse", "optionFontStd()", "zoomStd"},
          {false, "Schrift verkleinern", "zoomOut()", "zoomOut"},
          {true, nullptr, nullptr, nullptr},
          {false, "Farben für Eingabelisten einstellen", "optionInputColors()", "colorInput"},
          {false, "Farben für Datenlisten einstellen", "optionListColors()", "colorList"}}},
        {"Exit", false, "Exit", false, "Exit", {{false, "Programm beenden", "quitMain()", "exit"}}},
    };
    return bars;
}

const QList<StatusButton> &statusButtons()
{
    // The null id in the first row is a meaningful value, the request for the all-menus pop-up,
    // and must not be passed to menu(). The other ids name menus that menuBar() lists with Always,
    // so no button depends on a switch; a button for a conditional menu would need a condition,
    // which StatusButton does not have.
    static const QList<StatusButton> buttons = {
        {"vesk", "Alle Menüs anzeigen", nullptr},
        {"mnuPbTar", "Menü Tarife", "Tarife"},
        {"mnuPbPat", "Menü Patienten", "Patienten"},
        {"mnuPbGar", "Menü Kostenträger", "Kostenträger"},
        {"mnuPbThe", "Menü Therapeuten", "Therapeuten"},
        {"mnuPbWin", "Menü Fenster", "Fenster"},
    };
    return buttons;
}

} // namespace MenuData
