// The patient area of the main window: patient forms, patient lists, the case menu, the card
// intake and the export target of the list windows.
#pragma once

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>

class PDataInput;
#include "pdatalist.h"
#include "patientcases.h"
#include "recordstamp.h"

#include <QHash>

class QMainWindow;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPoint;

class PWorkBox;

// Holds what the main window keeps for these windows (the patient list built last, the phone
// number searched last, the case of the last context menu, the card lookup running, the export
// target) and does the work of the main window's patient and list slots. Created once as a child
// of the main window. Reaches the main window only through its slots by name (childCenter,
// listWindowsInMenu, doNotQuit) and through servicesRequested(), so it needs no main-window
// header. Windows it opens belong to the workspace.
class PatientsController : public QObject
{
    Q_OBJECT
public:
    PatientsController(QMainWindow *mainWindow, QMdiArea *workspace);
    ~PatientsController() override;

    QMdiArea *workspace() const { return m_workspace; }
    PDataList *patientList() const { return m_patientList; }
    PDataList *exportList() const { return m_exportList; }
    void setExportTarget(PDataList *list) { m_exportList = list; }
    QString lastTelSearch() const { return m_lastTelSearch; }
    QString popupPatientNr() const { return m_popupNr; }
    QString popupCaseNr() const { return m_popupCaseNr; }

    // ---- patient forms --------------------------------------------------------------------
    // The empty new-patient form, full or short; null when nothing was opened.
    PDataInput *newPatient(bool quick);
    // Whether the case of the patient list's current row is still stored; shows
    // "Patient ist gelöscht worden." when not.
    bool caseExists();
    // The full or short form of the case in a row of the patient list (after caseExists()).
    PDataInput *openCase(int row, bool quick);
    // The same for the current row, when the list has rows.
    PDataInput *openCurrentCase(bool quick);
    // Double click: only when the row under the pointer (list viewport coordinates) is current.
    PDataInput *openCaseAt(int row, const QPoint &globalPos, bool quick);
    // The services button of a case form: stores the form when asked and emits
    // servicesRequested() with the form's case.
    void services(PDataInput *form);

    // ---- case menu --------------------------------------------------------------------------
    // Remembers the row's case for the menu's entries and builds the menu (caller owns). The
    // case chosen last in the program stays as it was: a menu closed without a choice chose none.
    QMenu *casePopupMenu(int row);
    void casePopup(int row, const QPoint &globalPos);
    void webSearchName();
    void webSearchPlace();
    // The short form of the current row's case as a new case (number MAX + 1, no discharge).
    PDataInput *newCase();
    void discharge();
    void adjustPatientColumns();
    void deleteCase();

    // ---- patient lists ----------------------------------------------------------------------
    // Builds the list window of a mode ("all", "treat", "out", "tel"); null when none is shown.
    PWorkBox *showList(const QString &mode, const QString &phone);
    // Asks for a phone number and lists the patients who have it.
    void askPhoneAndList();

    // ---- card intake ------------------------------------------------------------------------
    // Asks for the card number and starts the lookup.
    void askCardNumber();
    // Checks the entry and starts the card program; false when nothing was started.
    bool startCardLookup(const QString &entry);
    QProcess *cardProcess() const { return m_cardProcess; }
    // The new-patient form filled from the output of the card program (also used by tests).
    PDataInput *fillFromCardOutput(const QByteArray &output);

    // ---- list exports and list menu ---------------------------------------------------------
    // The export target by the caption of the activated window.
    void selectExportTarget(QWidget *window);
    QMenu *exportPopupMenu(int row, int tableCol);
    void exportPopup(int row, int tableCol, const QPoint &globalPos);
    void exportColHide();
    void exportEmptyColsHide();
    void exportColsShow();
    void exportRowHide();
    void exportRowsShow();
    void exportColAdjust();
    void exportAllColsAdjust();
    void exportColSort(int sortType); // 0 text, 1 number, 2 date, 3 birthday
    void exportToEditor();
    void exportToWord();
    void exportToExcel();
    void exportPrint();

signals:
    // The service window is to open on this case, which the user has chosen.
    void servicesRequested(const QString &patientNr, const QString &caseNr);
    // A card lookup filled a new-patient form.
    void cardFormFilled(PDataInput *form);

private slots:
    void onSubWindowActivated(QMdiSubWindow *window);

private:
    struct Closed {
        bool any = false;
        bool maximized = false;
    };
    // Closes the forms whose object name matches; with destroy the closed ones are deleted at
    // once. A form kept with "Abbrechen" at the unsaved-changes question stays open.
    Closed closeForms(const QString &pattern, bool destroy);
    PDataInput *createForm(const QString &name);
    void showForm(PDataInput *form, bool maximized, bool centre);
    void connectToMain(PDataInput *form, const char *signal, const char *slot);
    bool rowNumbers(int row, QString *nr, QString *caseNr) const;
    // What the patient list showed of the case with these numbers when it was read; an invalid
    // stamp (every action refuses) for a case it did not list.
    RecordStamp listedCase(const QString &nr, const QString &caseNr) const;
    // Tells by name that the case of the list row is no longer the one the list shows.
    void refuseChangedCase(const QString &nr, const QString &caseNr, const QString &shownName) const;
    QString configFile(const QString &name) const;
    void makeServicesButton(PDataInput *form);
    void onCardFinished(QProcess *process);
    QString exportText() const;
    QString exportHtml() const;

    QPointer<QMainWindow> m_main;
    QPointer<QMdiArea> m_workspace;
    QPointer<PDataList> m_patientList;
    // The cases of m_patientList as read with its rows, by PatientCases::caseKey().
    PatientCases::Listed m_listedCases;
    QPointer<PDataList> m_exportList;
    QString m_lastTelSearch;
    QString m_popupNr;
    QString m_popupCaseNr;
    int m_popupRow = -1;
    int m_popupCol = -1;
    QPointer<QProcess> m_cardProcess;
};
