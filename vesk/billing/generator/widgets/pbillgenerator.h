// The invoice generator window "Noch nicht verrechnete Leistungen": one row per patient case with
// open services; the rows are adjusted, checked and turned into invoices in one run.
#pragma once

#include "pworkbox.h"
#include "recordstamp.h"

#include <QHash>

#include <QString>

class PListEdit;
class QFrame;
class QMenu;
class QSplitter;
class QTextBrowser;
class progressBar;

class PBillGenerator : public PWorkBox
{
    Q_OBJECT

public:
    PBillGenerator(QWidget *parent, const char *name, Qt::WindowFlags flags = Qt::WindowFlags());
    ~PBillGenerator() override;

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
    // What the list read of each case (by caseKey): the run bills a row only over it.
    QHash<QString, RecordStamp> loadedCases;
};
