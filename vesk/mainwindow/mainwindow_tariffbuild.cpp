// mainWindow: the tariff database tools of the developer menu; the work is done by TariffTools.
#include "mainwindow.h"

#include "practiceupgrades.h"
#include "tarifftools.h"

#include <QMessageBox>

// The start-up's completion of the payers from the MediData partner file, run by hand. It tells
// only of a failure; the other outcomes go to the debug output as at start-up.
void mainWindow::add_medidata_to_zahler_2_vesk()
{
    QString detail;
    const QString problem = mediDataImportProblem(addMediDataPayers(&detail), detail);
    if (!problem.isEmpty())
        QMessageBox::warning(this, QStringLiteral("MediData-Versicherer"), problem);
}

void mainWindow::create_tarmed_DB()
{
    TariffTools::createTarmedDatabase();
}

void mainWindow::create_tarmed_DB_files()
{
    TariffTools::createTarmedDatabaseFiles(this);
}

void mainWindow::create_Unicode_files()
{
    TariffTools::createUnicodeFiles(this);
}

void mainWindow::create_plz()
{
    TariffTools::createPostcodeList();
}

void mainWindow::create_update_tariffs()
{
    TariffTools::createTariffsUpdateStamp();
}

void mainWindow::create_medidata_superliste()
{
    TariffTools::createMedidataPartnerList();
}

void mainWindow::create_medidata_liste()
{
    TariffTools::createMedidataInsurerList();
}

void mainWindow::create_allCodes()
{
    TariffTools::createAllCodes();
}

void mainWindow::create_medi()
{
    TariffTools::createMedicaments();
}

void mainWindow::create_medi_fillSMNR()
{
    TariffTools::fillSwissmedicNumbers();
}

void mainWindow::create_medi_setDateToMax()
{
    TariffTools::setNewestMonthOpen();
}

void mainWindow::create_medi_sort()
{
    TariffTools::sortMedicamentTable();
}

void mainWindow::export_homeopathie()
{
    TariffTools::exportHomeopathy(this);
}

void mainWindow::import_homeopathie()
{
    TariffTools::importHomeopathy(this);
}

void mainWindow::create_index_tariffs()
{
    TariffTools::createMedicamentIndex();
}

// The old medicament lists and two earlier tests: nothing is left of them.
void mainWindow::create_medi_old() {}

void mainWindow::test2() {}

void mainWindow::test3() {}

void mainWindow::create_migel()
{
    TariffTools::createMigel();
}

void mainWindow::create_labor()
{
    TariffTools::createLabor();
}

void mainWindow::create_physio()
{
    TariffTools::createPhysio();
}

void mainWindow::create_labor_tpwerte()
{
    TariffTools::createLaborTaxPoints();
}

void mainWindow::create_physio_tpwerte()
{
    TariffTools::createPhysioTaxPoints();
}

void mainWindow::create_tpwerte()
{
    TariffTools::createTarmedTaxPoints();
}

void mainWindow::test()
{
    TariffTools::showListEditTest();
}

void mainWindow::createTarmedLists()
{
    TariffTools::createTarmedLists(this);
}

void mainWindow::cancelCreatingTarmedLists()
{
    TariffTools::tarmedListsCancelled() = true;
}

void mainWindow::create_tarcode_kptarmed()
{
    TariffTools::createTarmedCodeLists(this);
}

void mainWindow::test7()
{
    TariffTools::createTarmedCumulationList(this);
}

void mainWindow::create_tarmed_files()
{
    TariffTools::createTarmedFiles(this);
}

void mainWindow::create_tarmed()
{
    TariffTools::createTarmedChapter02Listing();
}

void mainWindow::test4()
{
    TariffTools::createTarmedTestChapterFiles();
}

void mainWindow::test5()
{
    TariffTools::createTarmedPositionListing();
}
