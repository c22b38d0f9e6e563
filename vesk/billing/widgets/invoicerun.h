// The invoice run and the preview run of the service window: number, options dialog, selection,
// checks, and the invoice made in one transaction (or shown as a preview).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class PSQLiteDatabase;

class QWidget;
class dialogInput;

// What a run needs of the service window. The window implements it; the run keeps no state.
// The run bills the rows as the window holds them (each as billedRows gives it): it never prices
// a row again; the validator only checks them.
class InvoiceRunHost
{
public:
    virtual ~InvoiceRunHost() = default;
    virtual QWidget *hostWidget() = 0;
    virtual QString patientNr() const = 0;
    virtual QString caseNr() const = 0;
    virtual QString languageLetter() const = 0; // "D", "F" or "I"
    virtual QString caption() const = 0;
    // Change mode: an existing invoice is loaded for change; its number.
    virtual bool changeMode() const = 0;
    virtual QString changedInvoiceNumber() const = 0;
    // The grid rows (34 data-column texts) and the rows with a selected cell.
    virtual QList<QStringList> rows() const = 0;
    virtual QList<int> selectedRows() const = 0;
    virtual void setInvoiceCell(int row, const QString &text) = 0;
    virtual void showInvoiceColumn() = 0;
    virtual void validateAll() = 0;
    // After an invoice was made: the grid keeps only the rows that were not billed.
    virtual void keepRows(const QList<QStringList> &rows) = 0;
    virtual void leaveChangeMode() = 0;
    // The case's open rows as the window last read or stored them (storedCaseRows); unset when
    // the window does not keep them. The invoice is made only while the database still holds
    // them; after it the window takes the rows then stored.
    virtual std::optional<QStringList> loadedRows() const = 0;
    virtual void setLoadedRows(const QStringList &rows) = 0;
    // In change mode: the invoice's archived positions as the window read them when it began to
    // change the invoice (storedInvoiceRows); the invoice is made anew only while they are still
    // stored. Unset when the window does not keep them.
    virtual std::optional<QStringList> loadedInvoiceRows() const { return std::nullopt; }
    // In change mode: the invoice's rows the user took off it (34 data-column texts); they
    // become open services of the case again with the invoice made anew.
    virtual QList<QStringList> takenOffRows() const { return {}; }
    // What the invoice's transaction writes besides the rows (InvoiceMakeRequest::alsoWrite):
    // the records of rows pasted from an invoice's services. None when the window has nothing.
    virtual std::function<QString(PSQLiteDatabase &)> alsoWrite() const { return {}; }
    // The case changed elsewhere and nothing was made: the window shows the message and loads
    // the case anew (leaving change mode).
    virtual void reloadCase(const QString &message) = 0;
};

namespace InvoiceRun {

// The invoice run (preview false) of "Rech. stellen". With preview true nothing is stored, no
// number is written into the grid and nothing of an invoice being changed is touched: the run
// shows the preview document only.
void make(InvoiceRunHost *host, bool preview = false);
// "Rech. Vorschau": the warning when no row is complete, else the preview run.
void preview(InvoiceRunHost *host);
void previewOK(InvoiceRunHost *host);

// Shows the options dialog and returns whether it was accepted; the default runs it modally.
// Tests and the main road install one that fills and accepts it.
using DialogRunner = std::function<bool(dialogInput *)>;
DialogRunner setDialogRunner(DialogRunner runner);

// Called with the number of a new invoice, to show it in the invoice search and print window.
using InvoiceShown = std::function<void(const QString &number)>;
InvoiceShown setInvoiceShownHandler(InvoiceShown handler);

} // namespace InvoiceRun
