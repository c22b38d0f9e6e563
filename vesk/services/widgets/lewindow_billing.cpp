// The service window's invoice actions: the invoice run and the preview over the grid.
#include "lewindow.h"

#include "casestate.h"
#include "cataloguereading.h"
#include "invoicerun.h"
#include "messagesink.h"
#include "pbutton.h"
#include "pdatalist.h"
#include "servicegrid.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>

namespace {

// The service window as the invoice run sees it.
class LEwindowInvoiceHost : public InvoiceRunHost
{
public:
    explicit LEwindowInvoiceHost(LEwindow *w)
        : m_w(w)
    {
    }
    QWidget *hostWidget() override { return m_w; }
    QString patientNr() const override { return m_w->patientNr(); }
    QString caseNr() const override { return m_w->caseNr(); }
    QString languageLetter() const override { return m_w->pricingContext().language; }
    QString caption() const override { return m_w->windowTitle(); }
    bool changeMode() const override { return m_w->isChangeMode(); }
    QString changedInvoiceNumber() const override { return m_w->changeInvoiceNr(); }
    QList<QStringList> rows() const override { return m_w->gridRows(); }
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        const PDataList *grid = m_w->gridWidget();
        for (int r = 0; grid && r < grid->numRows(); ++r) {
            if (grid->isRowSelected(r))
                rows.append(r);
        }
        return rows;
    }
    void setInvoiceCell(int row, const QString &text) override
    {
        m_w->gridWidget()->setCellText(row, ServiceColumn::Invoice, text);
    }
    void showInvoiceColumn() override
    {
        m_w->gridWidget()->showCol(ServiceColumn::Invoice);
        QApplication::processEvents(QEventLoop::AllEvents, 300);
        m_w->LEcolsAdjust();
    }
    void validateAll() override { m_w->validatorVesk(); }
    void keepRows(const QList<QStringList> &rows) override
    {
        // The billed rows left the open services in the invoice's transaction; the grid follows.
        // The rows pasted from an invoice's services were recorded in it.
        m_w->forgetPastedRows();
        PDataList *grid = m_w->gridWidget();
        QList<int> billed;
        for (int r = 0; r < grid->numRows(); ++r) {
            const QString mark = grid->cellText(r, ServiceColumn::Invoice);
            if (!mark.isEmpty() && mark != QLatin1String("V"))
                billed.append(r);
        }
        grid->removeLines(billed);
        // The days the invoice took a part of were priced with the rows left open: the grid shows
        // them as they were stored.
        if (m_w->gridRows() != rows)
            m_w->showStoredRows(rows);
        m_w->calculateTotal();
    }
    // After the changed invoice was made again: "Zurück" of the change mode.
    void leaveChangeMode() override
    {
        // The invoice was made anew with the changes: nothing is left to ask about.
        if (m_w->isChangeMode()) {
            m_w->changeStored();
            m_w->billDefChange(QString());
        }
    }

    std::optional<QStringList> loadedRows() const override { return m_w->storedRows(); }
    void setLoadedRows(const QStringList &rows) override { m_w->setStoredRows(rows); }
    std::optional<QStringList> loadedInvoiceRows() const override
    {
        return m_w->changeInvoiceRows();
    }
    QList<QStringList> takenOffRows() const override { return m_w->changeTakenOffRows(); }
    std::function<QString(PSQLiteDatabase &)> alsoWrite() const override
    {
        const QList<ServiceExchange::PastedRow> pasted = m_w->pastedRowsToRecord();
        if (pasted.isEmpty())
            return {};
        const QString patientNr = m_w->patientNr(), caseNr = m_w->caseNr();
        return [pasted, patientNr, caseNr](PSQLiteDatabase &db) {
            QString refusal;
            if (ServiceExchange::recordPastedRows(db, patientNr, caseNr, pasted, &refusal))
                return QString();
            return refusal.isEmpty()
                       ? QStringLiteral("Die Herkunft der eingefügten Leistungen konnte nicht gespeichert werden; "
                                        "die Rechnung wurde nicht erstellt.")
                       : refusal.replace(QStringLiteral("es wurde nichts gespeichert."),
                                         QStringLiteral("die Rechnung wurde nicht erstellt."));
        };
    }
    void reloadCase(const QString &message) override
    {
        if (m_w->isChangeMode()) {
            // Leaving the change asks about the changes; "Abbrechen" keeps them and the window
            // in change mode, and only the reason of the refusal is shown.
            m_w->billDefChange(QString());
            if (m_w->isChangeMode()) {
                // The case is not loaded again: the refusal's closing sentence says otherwise.
                QString reason = message;
                reason.remove(QStringLiteral(" Die Leistungen des Falls werden neu geladen."));
                Messages::show(QStringLiteral(" ") + reason
                                   + QStringLiteral(" Die Änderungen an der Rechnung ")
                                   + m_w->changeInvoiceNr()
                                   + QStringLiteral(" bleiben im Fenster, sind aber nicht "
                                                    "übernommen; mit «Zurück» wird der Fall neu "
                                                    "geladen. "),
                               8000, QStringLiteral("Achtung"));
                return;
            }
        }
        m_w->reloadChangedCase(message);
    }

private:
    LEwindow *m_w;
};

} // namespace

void LEwindow::billDef()
{
    billMake(false, true, false, false, false);
}

void LEwindow::billMake(bool preview)
{
    billMake(preview, true, false, false, false);
}

void LEwindow::billMake(bool preview, bool b)
{
    billMake(preview, b, false, false, false);
}

void LEwindow::billMake(bool preview, bool b, bool c)
{
    billMake(preview, b, c, false, false);
}

void LEwindow::billMake(bool preview, bool b, bool c, bool d)
{
    billMake(preview, b, c, d, false);
}

void LEwindow::billMake(bool preview, bool, bool, bool, bool)
{
    if (caseDeleted())
        return;
    // The run reads the catalogues through one reading: each opened once for the run.
    CatalogueReading run;
    LEwindowInvoiceHost host(this);
    InvoiceRun::make(&host, preview);
}

void LEwindow::billPreview()
{
    if (caseDeleted())
        return;
    // The run reads the catalogues through one reading: each opened once for the run.
    CatalogueReading run;
    LEwindowInvoiceHost host(this);
    InvoiceRun::preview(&host);
}

void LEwindow::billPreviewOK()
{
    if (caseDeleted())
        return;
    // The run reads the catalogues through one reading: each opened once for the run.
    CatalogueReading run;
    LEwindowInvoiceHost host(this);
    InvoiceRun::previewOK(&host);
}
