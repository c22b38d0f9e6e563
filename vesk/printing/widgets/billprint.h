// billPrint: the window in which the user finds a patient or an invoice number, looks at the
// stored documents of an invoice and prints a fixed combination of them with one click.
#pragma once

#include "recorddeletions.h"

#include <QPointer>
#include <QSplitter>
#include <QString>
#include <QStringList>

class NumberEdit;
class PButton;
class PDataList;
class PPdfViewer;
class QComboBox;
class QGroupBox;
class QLabel;

// The invoice number whose documents the search-and-print window shows and prints; one text for
// the whole program: "0" at start and whenever a billPrint is made, "" while none is chosen.
extern QString selectedReNr;

// Left pane: search fields, the list of patients and cases with invoices, the list buttons.
// Right pane: the invoice and document-kind choices, the page count, the viewer of the stored
// document and the direct-print buttons of [Rechnungsdruck]. Reads the practice database, never
// writes it (printing marks the invoice as printed: see printInvoiceDocuments).
class billPrint : public QSplitter
{
    Q_OBJECT
public:
    // Builds the window. When the database cannot be reached only the search side is built and
    // the window is not shown; otherwise it shows itself.
    explicit billPrint(QWidget *parent = nullptr, const char *name = nullptr);
    ~billPrint() override;

    PDataList *patientList() const { return m_list; }
    NumberEdit *numberField() const { return m_numberEdit; }
    PButton *searchButton() const { return m_searchButton; }
    QComboBox *invoiceSelector() const { return m_invoices; }
    QComboBox *kindSelector() const { return m_kinds; }
    QLabel *pageLabel() const { return m_pages; }
    PPdfViewer *viewer() const { return m_viewer; }
    QGroupBox *printGroup() const { return m_printGroup; }
    // The print buttons of the first and second row, in order (not the slip-paper button).
    QList<PButton *> printButtons(int row) const;

public slots:
    void loadPDF();
    void loadPDF(int index);
    void setReNr(const QString &nr);
    void setAllReNr();
    void setAllReNr(bool load);
    void setAllReNrMax();
    void showInReader();
    void showReNr(const QString &nr);
    void showReNr(const QString &nr, QString mode);
    void searchBillNr();
    void showAll();
    void showTreat();
    void showOut();
    void showError(int code, const QString &a, const QString &b, const QString &c);
    void optionPrintEZ();
    void print(QString label);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPatientList(const QString &mode);
    void setListColumns();
    void buildPrintGroup(QWidget *pane);

    PDataList *m_list = nullptr;
    NumberEdit *m_numberEdit = nullptr;
    PButton *m_searchButton = nullptr;
    QComboBox *m_invoices = nullptr;
    QComboBox *m_kinds = nullptr;
    QLabel *m_pages = nullptr;
    PPdfViewer *m_viewer = nullptr;
    QGroupBox *m_printGroup = nullptr;
    QList<PButton *> m_rowButtons[2];
    // The deletions stamp taken before the invoice numbers shown were read: printing refuses a
    // number freed since.
    RecordDeletions::Stamp m_listed;
};

// The one search-and-print window of the program, shared by the billing menu, the service window,
// the payments list and the responses window; null when none is open (the pointer clears itself
// when the window is destroyed).
QPointer<billPrint> &billPrintInstance();

// The billing menu's search and print: an open window is closed and a new one made (it deletes
// itself when closed), filled for the first listed patient and shown 200 ms later. Null when
// the database cannot be reached (the notice has been shown).
billPrint *openBillPrint();

// Shows invoice nr alone: the open window is hidden and shown again in normal size 500 ms later,
// or a new one is made and shown 200 ms later; then showReNr(nr, "solo" + nr).
billPrint *showInvoiceInBillPrint(const QString &nr);
