// The window "Zahlungseingänge / Mahnungen": the stored invoices with their payment state, the
// fixed selections, the booking of ESR and camt files, saving, and the actions on one invoice.
#pragma once

#include "paymentbooking.h"
#include "paymentstore.h"
#include "pworkbox.h"
#include "unsavedwork.h"

#include <QHash>
#include <QPointer>

class PButton;
class PListEdit;
class QDialog;
class QMessageBox;

class PaymentsWindow : public PWorkBox, public UnsavedWork
{
    Q_OBJECT
public:
    explicit PaymentsWindow(QWidget *parent = nullptr);

    PListEdit *list() const { return m_list; }
    // Rows with edits not yet saved.
    bool hasUnsavedChanges() const;
    // The close protocol: closing the box (its X, Escape, "Alle schliessen", quitting) asks
    // about the edits; "Abbrechen" or a failed save keeps it open with them.
    // An amount still in its cell editor counts as typed.
    void commitPendingEdit() override;
    bool hasUnsavedWork() const override { return hasUnsavedChanges(); }
    bool saveUnsavedWork() override { return save(); }
    void dropUnsavedWork() override;
    QWidget *unsavedWorkWindow() override { return this; }
    // Fills the list; with unsaved edits it asks first ("Abbrechen" keeps the list). Without
    // noLimit, more than 200 invoices ask for an invoice-date range. False when nothing was filled.
    bool fill(const PaymentSelection &selection, bool noLimit = false);
    // Books the files into the list (nothing is saved); returns the report shown to the user.
    QString readFiles(const QStringList &paths);
    // Writes the changed rows and the applied payments; a failure is shown and the edits stay.
    bool save();
    // The text of the last report of readFiles or save.
    QString lastReport() const { return m_lastReport; }

public slots:
    // Stops a running fill before its next row; the rows added so far stay.
    void cancelZEList();
    void showAll();
    void showOpen();
    void showOverdue();
    // "Suchen": the search dialog, its result shown completely.
    void searchDialog();
    void readFileDialog();
    void readFolderDialog();
    void toggleReference();
    // A fresh payment slip for the current row with the given new reference (26 digits, or 27
    // with its check digit), or ("") with the invoice's own reference and participant as stored
    // now: the dialog "Einzahlungsschein", then the slip in a viewer window.
    void paymentSlip(const QString &newReference);
    // "Mahnung auf Papier" for the current row: emits remindRequested. A row with payments or
    // edits not yet saved gets no reminder (it reads the database, which does not know them
    // yet): a message asks to save first. The reminder raises the stored level in its own
    // transaction; afterwards the row shows the level stored and takes it as loaded.
    void remindCurrent();
    // "Drucken" for the current row: the print dialog with its number filled in.
    void printCurrent();

signals:
    // "Mahnung auf Papier" for the current row: its "Re-Nr" and "Mahn." as the list showed it
    // (the reminder reads the invoice's state, payments and level from the database and refuses
    // when the level is stored otherwise).
    void remindRequested(const QString &number, const QString &level);

private slots:
    void recalculate(int row, int dc);
    void popup(int row, int col, const QPoint &pos);

private:
    // Asks "Sollen diese jetzt gespeichert werden?"; false for "Abbrechen" or a failed save.
    bool settleUnsaved();
    // Whether the current row's invoice number was freed (the invoice undone or deleted) since
    // the list was read, so that it may name another invoice now; says so under title.
    bool rowNumberFreed(const QString &title);
    void markBooked(int row, qint64 paid, const QString &date, bool correction);
    void writeCell(int row, int dc, const QString &text);
    QString currentCell(int dc) const;
    // warn: the report holds something the user must act on (a possible second payment).
    void showReport(const QString &text, bool warn = false);

    PListEdit *m_list = nullptr;
    PButton *m_overdueButton = nullptr;
    PaymentLedger m_ledger;
    QHash<QString, PaymentState> m_loaded; // by invoice number, as filled or last saved
    // Taken before the list was read: invoices undone or deleted since get no payment and no
    // reminder from it.
    RecordDeletions::Stamp m_shown;
    QHash<QString, QString> m_participants; // by invoice number: its coding line's participant
    QString m_lastReport;
    QPointer<QMessageBox> m_reportBox;
    QPointer<QDialog> m_reportList; // long reports
    bool m_fillCancelled = false;
};
