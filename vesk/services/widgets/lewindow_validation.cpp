// LEwindow: checking the case's positions and master data with the validator.
#include "lewindow.h"

#include "invoicecheck.h"
#include "messagesink.h"
#include "pcombotableitem.h"
#include "plistedit.h"
#include "positioncheck.h"
#include "servicegrid.h"
#include "validationreport.h"
#include "validationreportwindow.h"

#include <QApplication>

using namespace ServiceColumn;

// Checks the case's master data and its grid rows, then reports the combined outcome. The rows are
// copied into ServicePosition records and judged together with the patient's sex and birth date,
// while their dates are tested separately for a common year. If all three checks pass, a short
// message appears; otherwise their results are merged into paragraphs for the report window.
void LEwindow::validatorVesk()
{
    if (!grid)
        return;
    const CaseValidationData data = caseValidationData(m_patientNr, m_caseNr);
    if (!data.found)
        return;
    // Both early returns lie above this override, so each override meets its restore below; a
    // return added in between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString invoiceReport;
    const bool invoiceOk
        = validateInvoiceData(data.invoiceCaseData, invoiceReport, QString(), false);
    QList<ServicePosition> positions;
    QStringList dates;
    for (const QStringList &cells : gridRows()) {
        ServicePosition p;
        p.k_nr = m_patientNr;
        p.k_f_nr = m_caseNr;
        p.datum = cells.at(Date);
        p.anzahl = cells.at(Quantity);
        p.pos_nr = cells.at(Number);
        p.bezif = cells.at(Reference);
        p.preis = cells.at(Price);
        // An empty TpAl cell falls back to the price, and to "0.00" if that is empty too: with
        // price "12.50" tpal becomes "12.50".
        p.tpal = cells.at(TpAl).isEmpty()
                     ? (cells.at(Price).isEmpty() ? QStringLiteral("0.00") : cells.at(Price))
                     : cells.at(TpAl);
        p.tptl = cells.at(TpTl);
        p.tpw = cells.at(TpwAl);
        p.total = cells.at(Total);
        p.liste = cells.at(List);
        // An empty or non-numeric cell converts to 0 and is raised to session 1, as are negative
        // values.
        p.session = qMax(1, cells.at(Session).toInt());
        p.pflicht = cells.at(Npl);
        p.pos_text = cells.at(Text);
        p.koerper = cells.at(Body);
        positions.append(p);
        dates.append(cells.at(Date));
    }
    const bool sameYear = datesOfSameYear(dates);
    const QStringList entries = validatePositions(positions, languageLetter(), data.sex,
                                                  data.birthDate, nullptr, nullptr, false);
    QApplication::restoreOverrideCursor();
    // An empty grid can also get here, so the message then says that no positions have been
    // entered yet.
    if (entries.isEmpty() && invoiceOk && sameYear) {
        Messages::show(
            grid->numRows() == 0 ? QStringLiteral(
                "Die Patientenstammdaten sind als fehlerfrei beurteilt worden.\nEs sind noch keine "
                "Leistungspositionen erfasst worden.")
                                 : QStringLiteral(
                                     "Die Leistungspositionen und Patientenstammdaten\nsind als "
                                     "fehlerfrei beurteilt "
                                     "worden (ohne Garantie!)."),
            4000, QStringLiteral("VESK Validator"));
        return;
    }
    int height = 0;
    const QStringList paragraphs
        = caseReportParagraphs(entries, sameYear, invoiceOk, invoiceReport, &height);
    ValidationReportWindow::showReport(grid->caption(), paragraphs, height);
}
