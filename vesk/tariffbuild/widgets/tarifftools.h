// The runs of the developer menu's tariff tools, one function per menu entry; the main window's
// slots call them. They work below programFolder() and report through the dialogs, message
// windows and debug lines of TariffBuildDialogs.
#pragma once

class QWidget;

namespace TariffTools {

// "1. Tarmed-SQLite-Datei ...": tarmed_mdb/tarmed.db from the exports in tarmed_mdb.
void createTarmedDatabase();
// "2. Tarmed-Dateien ...": the TARMED list files of a chosen version and language.
void createTarmedDatabaseFiles(QWidget *parent);
// "Inhalt aller txt-Dateien eines Ordners in Unicode-Codierung umwandeln".
void createUnicodeFiles(QWidget *parent);
// "Doppelte Daten aus PLZ-Liste filtern": c:/plz_kt.txt into c:/plz_kt_NEU.txt.
void createPostcodeList();
// "Update Datum von Heute in tariffs.db setzen".
void createTariffsUpdateStamp();
// The partner list (menu entry) and the older insurer list (no entry) into medidata.db.
void createMedidataPartnerList();
void createMedidataInsurerList();
// "Code-Liste für alle ... erstellen": CODE_LISTS of tariffs.db.
void createAllCodes();
// The medicament table: the two steps, the Swissmedic numbers, the open end of the newest
// month, the sort order, the homeopathy export and import, the index.
void createMedicaments();
void fillSwissmedicNumbers();
void setNewestMonthOpen();
void sortMedicamentTable();
void exportHomeopathy(QWidget *parent);
void importHomeopathy(QWidget *parent);
void createMedicamentIndex();
// MIGEL, LABOR and PHYSIO from the Sumex components, with their lists on drive C:.
void createMigel();
void createLabor();
void createPhysio();
// The tax-point value lists of the laboratory, physiotherapy and TarmedTPV components; the last
// also shows the component's description in a window of its own.
void createLaborTaxPoints();
void createPhysioTaxPoints();
void createTarmedTaxPoints();
// "Debug-TEST 1": an empty editable list with a column of each kind, free-standing.
void showListEditTest();
// The TARMED lists from the TARMED component, each with a progress window whose "Abbrechen"
// sets the cancel flag: the chapter trees ("Tarmed-Listen aus Sumex erstellen"), the code lists
// with the chapter index ("Tarmed_code-Liste ..."), the cumulation probes ("Liste
// Tarmed_Kumulationen") and the full set of list files ("Tarmed-Dateien für VESK aus Sumex
// erstellen"). A tool started while the flag is set does nothing.
void createTarmedLists(QWidget *parent);
void createTarmedCodeLists(QWidget *parent);
void createTarmedCumulationList(QWidget *parent);
void createTarmedFiles(QWidget *parent);
// The cancel flag of those runs.
bool &tarmedListsCancelled();
// The developer's test listings of the TARMED component.
void createTarmedChapter02Listing();
void createTarmedTestChapterFiles();
void createTarmedPositionListing();

// Whether the developer tools are off: VESK_DEFAULT is "ON" (or missing).
bool developerToolsOff();

} // namespace TariffTools
