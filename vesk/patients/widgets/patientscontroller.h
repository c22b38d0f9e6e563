// The patient area of the main window: patient forms, patient lists, the case menu, the card
// intake and the exports of the list windows.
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
class QAbstractButton;
class QPoint;

class PWorkBox;

// Does the work of the main window's patient and list slots. Every action on a list names the
// list window it came from (the list whose menu, button or row sent it) and acts on that list's
// rows only: the controller keeps no "current" list or export target. It keeps the cases each
// open patient list read with its rows, by list, and the phone number searched last. Created
// once as a child of the main window. Reaches the main window only through its slots by name
// (childCenter, listWindowsInMenu, doNotQuit) and through servicesRequested(), so it needs no
// main-window header. Windows it opens belong to the workspace.
class PatientsController : public QObject
{
    Q_OBJECT
public:
    PatientsController(QMainWindow *mainWindow, QMdiArea *workspace);
    ~PatientsController() override;

    QMdiArea *workspace() const { return m_workspace; }
    QString lastTelSearch() const { return m_lastTelSearch; }
    // The list of a list window (a PWorkBox or its frame); null when it holds none.
    static PDataList *listOf(QWidget *window);
    // The list of the window a sender (a button, a list, a menu entry) sits in; null when the
    // sender is in no list window.
    static PDataList *listOfSender(QObject *sender);

    // ---- patient forms --------------------------------------------------------------------
    // The empty new-patient form, full or short; null when nothing was opened.
    PDataInput *newPatient(bool quick);
    // Whether the case of the list's row (its current row when row < 0) is still stored; shows
    // "Patient ist gelöscht worden." when not.
    bool caseExists(PDataList *list, int row = -1);
    // The full or short form of the case in a row of the list.
    PDataInput *openCase(PDataList *list, int row, bool quick);
    // The same for the list's current row, when the list has rows.
    PDataInput *openCurrentCase(PDataList *list, bool quick);
    // Double click: only when the row under the pointer (list viewport coordinates) is current.
    PDataInput *openCaseAt(PDataList *list, int row, const QPoint &globalPos, bool quick);
    // The services button of a case form: stores the form when asked and emits
    // servicesRequested() with the form's case.
    void services(PDataInput *form);

    // ---- case menu --------------------------------------------------------------------------
    // The menu of a row of the list (caller owns). Its entries act on the case of that row of
    // that list, whatever other lists are open or closed meanwhile.
    QMenu *casePopupMenu(PDataList *list, int row);
    void casePopup(PDataList *list, int row, const QPoint &globalPos);
    // The actions on a row of a list; row < 0 is the list's current row.
    void webSearchName(PDataList *list, int row = -1);
    void webSearchPlace(PDataList *list, int row = -1);
    // The short form of the row's case as a new case (number MAX + 1, no discharge).
    PDataInput *newCase(PDataList *list, int row = -1);
    void discharge(PDataList *list, int row = -1);
    void adjustPatientColumns(PDataList *list);
    void deleteCase(PDataList *list, int row = -1);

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
    // Each acts on the list it is given, the list of the window whose button or menu was used.
    QMenu *exportPopupMenu(PDataList *list, int row, int tableCol);
    void exportPopup(PDataList *list, int row, int tableCol, const QPoint &globalPos);
    void exportColHide(PDataList *list, int tableCol);
    void exportEmptyColsHide(PDataList *list);
    void exportColsShow(PDataList *list);
    void exportRowHide(PDataList *list, int row);
    void exportRowsShow(PDataList *list);
    void exportColAdjust(PDataList *list, int tableCol);
    void exportAllColsAdjust(PDataList *list);
    void exportColSort(PDataList *list, int tableCol, int sortType); // 0 text, 1 number, 2 date, 3 birthday
    void exportToEditor(PDataList *list);
    void exportToWord(PDataList *list);
    void exportToExcel(PDataList *list);
    void exportPrint(PDataList *list);
    // The list an export slot of the main window acts on: the list of the window its sender sits
    // in; when it was called without a sender, the list handed with setExportTarget() just
    // before, once (the handed list is forgotten with this call).
    PDataList *exportListFor(QObject *sender);
    void setExportTarget(PDataList *list) { m_handedList = list; }
    // The export buttons of a list window, each bound to that window's list.
    void connectExportButtons(PDataList *list, QAbstractButton *editor, QAbstractButton *word,
                              QAbstractButton *excel, QAbstractButton *print);

signals:
    // The service window is to open on this case, which the user has chosen.
    void servicesRequested(const QString &patientNr, const QString &caseNr);
    // A card lookup filled a new-patient form.
    void cardFormFilled(PDataInput *form);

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
    static bool rowNumbers(const PDataList *list, int row, QString *nr, QString *caseNr);
    // The row of the list (its current row when row < 0); -1 when the list has no such row.
    static int rowIn(const PDataList *list, int row);
    // What the list showed of the case with these numbers when it was read; an invalid stamp
    // (every action refuses) for a case it did not list.
    RecordStamp listedCase(const PDataList *list, const QString &nr, const QString &caseNr) const;
    // Tells by name that the case of the list row is no longer the one the list shows.
    void refuseChangedCase(const QString &nr, const QString &caseNr, const QString &shownName) const;
    QString configFile(const QString &name) const;
    void makeServicesButton(PDataInput *form);
    void onCardFinished(QProcess *process);

    QPointer<QMainWindow> m_main;
    QPointer<QMdiArea> m_workspace;
    // The cases each open patient list read with its rows (by PatientCases::caseKey()), by list;
    // an entry goes with its list.
    QHash<const QObject *, PatientCases::Listed> m_listedCases;
    QString m_lastTelSearch;
    // Read by exportListFor() alone, once.
    QPointer<PDataList> m_handedList;
    QPointer<QProcess> m_cardProcess;
};
