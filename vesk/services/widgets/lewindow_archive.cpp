// LEwindow: saving the case's open positions, dropping invoiced ones, and the hand-over of the
// case's TARMED positions to the validator program.
#include "lewindow.h"

#include "basetext.h"
#include "casestate.h"
#include "casestore.h"
#include "invoicechange.h"
#include "invoicecheck.h"
#include "invoicesettings.h"
#include "messagesink.h"
#include "pbutton.h"
#include "pdatalist.h"
#include "positionrow.h"
#include "practicedatabase.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "servicegrid.h"
#include "tarvalhelper.h"
#include "validationreport.h"
#include "validationreportwindow.h"

#include <QApplication>
#include <QComboBox>

#include <algorithm>

// ---- open positions ---------------------------------------------------------------------------

bool LEwindow::LEsave()
{
    // Besides a missing grid, change mode blocks saving, and so does a change button that
    // currently shows the changeButtonText(true) caption.
    if (!grid || isChangeMode() || (billChangeButton && billChangeButton->text() == changeButtonText(true)))
        return false;
    if (grid->numRows() == 0 || caseDeleted())
        return false;
    // This connection only yields the database's file name, and ends the save early if none can be
    // opened. It is closed again before storeGrid gets the name.
    PSQLiteDatabase probe;
    if (!connectDatabase(&probe))
        return false;
    const QString file = probe.databaseName();
    probe.close();
    const CaseSaveResult result
        = storeGrid(file);
    // On refusal or failure the method leaves m_storedRows and the save marks as they were.
    if (refusedByStore(result) || !result.ok)
        return false;
    m_storedRows = result.storedRows;
    // Only rows this save inserted get a number and a mark. Grid rows count from 0 and running
    // numbers from 1, so row 4 becomes "5".
    for (int r : result.insertedRows) {
        grid->setCellText(r, ServiceColumn::RunningNr, QString::number(r + 1));
        grid->setCellText(r, ServiceColumn::SaveMark, QStringLiteral("1"));
    }
    return true;
}

bool LEwindow::LEdeletePosR()
{
    if (!grid || grid->numRows() == 0 || caseDeleted())
        return false;
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return false;
    // The deletion works on the database, not on the grid, so the grid has to be loaded again
    // afterwards.
    deleteInvoicedOpenRows(db, m_patientNr, m_caseNr);
    db.close();
    loadGrid({});
    return true;
}

// ---- validator program ------------------------------------------------------------------------

Z5::TarValHelper *LEwindow::sumexClient() const
{
    // The pointer is null before the first run and again once the client has deleted itself, so
    // callers must check it. After a second run it gives the newer client.
    return m_sumexClient.data();
}

void LEwindow::validatorSumex()
{
    if (!grid)
        return;
    if (grid->numRows() == 0) {
        Messages::show(QStringLiteral(" Keine Leistungspositionen zur Prüfung zu finden! "), 5000);
        return;
    }
    // This one copy of the rows serves both the TARMED test and the hand-over below.
    const QList<QStringList> rows = gridRows();
    const bool anyTarmed = std::any_of(rows.cbegin(), rows.cend(), [](const QStringList &row) {
        return row.value(ServiceColumn::List) == QLatin1String("TarM");
    });
    if (!anyTarmed) {
        Messages::show(QStringLiteral(" Es sind keine Tarmed-Positionen zur Überprüfung erfasst worden. "), 3000,
               QStringLiteral("Information"));
        return;
    }
    const CaseValidationData data = caseValidationData(m_patientNr, m_caseNr);
    if (!data.found)
        return;
    QString report;
    // A failed check opens the report but does not end the method: the positions still go to the
    // validator program.
    if (!validateInvoiceData(data.invoiceCaseData, report, QString(), true))
        ValidationReportWindow::showReport(grid->caption(), {report}, 400);

    const QString language = TarVal::languageLetter(languageLetter());
    // The number comes from chefNrLe, else from chefNr, else it is "1".
    const QString provider = therapistSetting(QStringLiteral("chefNrLe"),
                                              therapistSetting(QStringLiteral("chefNr"), QStringLiteral("1")));
    QString ean;
    QString canton;
    {
        PSQLiteDatabase db;
        if (connectDatabase(&db)) {
            // Without a connection or a matching row, value(0) yields empty strings, and the run
            // goes on with an empty EAN and canton.
            db.exec(QStringLiteral("SELECT ean,kanton FROM therapeuten_1_vesk WHERE nr = ?;"), {provider});
            ean = db.rows().value(0).value(0);
            canton = db.rows().value(0).value(1);
            db.close();
        }
    }
    TarValBasicData basic;
    basic.birthDate = dateToDisplay(data.birthDate);
    // Every stored value other than "1", an empty one included, becomes 0.
    basic.sex = data.sex == QLatin1String("1") ? 1 : 0;
    basic.providerEan = basic.responsibleEan = basic.sectionEan = ean;
    basic.canton = TarVal::cantonNumber(canton);
    basic.law = TarVal::lawNumber(data.invoiceCaseData.value(3));

    auto *client = new Z5::TarValHelper(programFolder());
    // The client lives until its validator ended; it is not the window's.
    connect(client, &Z5::TarValHelper::ended, client, &QObject::deleteLater);
    // An earlier client still running is not stopped here; it removes itself when its own
    // validator ends.
    m_sumexClient = client;
    client->setLanguage(language);
    client->setBasicData(basic);
    QList<ServicePosition> positions;
    for (const QStringList &cells : rows) {
        if (cells.value(ServiceColumn::List) != QLatin1String("TarM"))
            continue;
        ServicePosition p;
        p.k_nr = m_patientNr;
        p.k_f_nr = m_caseNr;
        p.datum = dateToStored(cells.value(ServiceColumn::Date));
        // An empty or non-numeric session becomes 0.
        p.session = cells.value(ServiceColumn::Session).toInt();
        p.pos_nr = cells.value(ServiceColumn::Number);
        p.anzahl = cells.value(ServiceColumn::Quantity);
        p.liste = cells.value(ServiceColumn::List);
        p.koerper = cells.value(ServiceColumn::Body);
        p.bezif = cells.value(ServiceColumn::Reference);
        p.preis = cells.value(ServiceColumn::Price);
        p.tpal = cells.value(ServiceColumn::TpAl);
        p.tptl = cells.value(ServiceColumn::TpTl);
        p.total = cells.value(ServiceColumn::Total);
        positions.append(p);
    }
    // The positions are collected first because they must be sorted as a whole before they are
    // added. std::sort may swap positions that compare equal.
    std::sort(positions.begin(), positions.end());
    for (const ServicePosition &p : positions)
        client->addService(TarVal::serviceFromPosition(p));
    // The start comes last, after language, basic data and services have been set.
    client->start();
}
