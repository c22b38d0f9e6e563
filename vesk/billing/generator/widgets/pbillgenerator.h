// The invoice generator window "Noch nicht verrechnete Leistungen": one row per patient case with
// open services; the rows are adjusted, checked and turned into invoices in one run.
#pragma once

#include "pworkbox.h"
#include "recordstamp.h"
#include "unsavedwork.h"

#include <QHash>

#include <QString>

class PListEdit;
class QFrame;
class QMenu;
class QSplitter;
class QTextBrowser;
class progressBar;

// The cells the user changed in the list (Tiers, law, remark, period ...) are choices for the run,
// stored nowhere else: every refresh from the database keeps them, and reloading the list, undoing
// invoices into it, closing the window and quitting ask before they are given up.
class PBillGenerator : public PWorkBox, public UnsavedWork
{
    Q_OBJECT

public:
    PBillGenerator(QWidget *parent, const char *name, Qt::WindowFlags flags = Qt::WindowFlags());
    ~PBillGenerator() override;

    // The close protocol. The changed cells cannot be stored: the question is whether to close
    // and give them up ("Ja" gives Drop), "Nein" and "Abbrechen" keep the window open.
    void commitPendingEdit() override;
    bool hasUnsavedWork() const override;
    bool saveUnsavedWork() override;
    // Every changed cell shows what the list read again; the run then bills the case as stored.
    void dropUnsavedWork() override;
    QWidget *unsavedWorkWindow() override { return this; }
    QString unsavedWorkQuestion() const override;
    int askUnsavedWork() override;

    // The changed cells of a row as "TP/TG TP" (column title and value), in column order; empty
    // when the row shows what the list read.
    QStringList changedCells(int row) const;

    QMenu *setPopupMenu(bool on);
    int popupRow() const { return m_popupRow; }

    // For the window's users and tests.
    PListEdit *list() const { return caseList; }
    QTextBrowser *report() const { return infoText; }
    QString createdNumbers() const { return createdBillNumbers; }
    progressBar *creationProgress() const { return createProgress; }
    void setPopupCell(int row, int col) { m_popupRow = row; popupCol = col; }

    // Checks the master data of one row, or of all rows with -1.
    void checkBeforeInvoicing(int row);
    // Fills the list with every open case.
    void fillList();

public slots:
    void kundeShowDat();
    void kundeShowDatQuick();
    void updateCurrentRow();
    void updateRow(int row);
    void selectAll();
    void reload();
    void validate();
    void validateCurrent();
    void validateCancel();
    void preview();
    void createSelected(bool preview, int row);
    void createSelected();
    void createCurrent();
    void createCancel();
    void regenerate();
    void removeSelRows();
    void removeUnselRows();
    void chooseBy();
    void allToTP();
    void allToTG();
    void total();
    void bemerk();
    void showTherapeut();
    void print();
    void help();

private slots:
    void popup(int row, int col, const QPoint &pos);

private:
    // What the list read of one case: the cells as first shown, and the stamp the run compares
    // the case with when it bills the row.
    struct ReadCase
    {
        QStringList cells;
        RecordStamp stamp;
    };
    // The one way values read from the database reach the list. read holds the sixteen cells as
    // read now (the Tiers, law, reason and guardian cells from stamp); row -1 appends the case, or
    // refreshes its row when the case is listed already. A cell the user changed keeps the user's
    // value; the others show read. dropChanges shows read in every cell (the user gave them up).
    // When a changed cell meets a field changed in the case meanwhile, the row keeps the stamp it
    // had (so that the run refuses it by name) and the conflicts are returned ("Gesetz: in der
    // Liste IVG gewählt, im Fall jetzt UVG").
    QStringList showCase(int row, const QStringList &read, const RecordStamp &stamp, bool dropChanges = false);
    // Asks, when cells were changed, whether action may give them up; true without changed cells
    // and on "Ja".
    bool mayDropChangedCells(const QString &action);
    // Empties the list and what it read; only after mayDropChangedCells.
    void clearList();
    void showPatientForm(bool quick);
    void removeRows(bool selected);
    void removeListRows(QList<int> rows);
    static QString caseKey(const QString &patientNr, const QString &caseNr);

    QFrame *mainBox = nullptr;
    QSplitter *splitter = nullptr;
    QFrame *searchBox = nullptr;
    QFrame *buttonBox1 = nullptr;
    QFrame *buttonBox2 = nullptr;
    QFrame *infoBox = nullptr;
    PListEdit *caseList = nullptr;
    QTextBrowser *infoText = nullptr;
    QMenu *popupMenu = nullptr;
    int m_popupRow = -1;
    int popupCol = -1;
    progressBar *validateProgress = nullptr;
    bool validateCanceled = false;
    progressBar *createProgress = nullptr;
    bool createCanceled = false;
    QString createdBillNumbers;
    // What the list read of each case (by caseKey): the run bills a row only over its stamp.
    QHash<QString, ReadCase> loadedCases;
};
