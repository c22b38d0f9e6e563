// The master-data windows of the main window: the insurer list ("Liste der Kostenträger") with
// its list types, the therapist list ("Liste der Therapeuten"), their forms and checked
// deletions, and the read-only list of the MediData insurers.
#pragma once

#include "pdatalist.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class MasterFileActions;
class PDataInput;
class PWorkBox;
class QMainWindow;
class QMdiArea;
class QMenu;
class QPoint;

// Created once as a child of the main window; reaches the main window only through its slots by
// name (childCenter, listWindowsInMenu, doNotQuit, the list exports) and through listShown(), so
// it needs no main-window header. Lists are rebuilt, not refreshed: a saved form and a deletion
// build the list window anew while it is open.
class MasterDataController : public QObject
{
    Q_OBJECT
public:
    enum Kind { Insurers = 0, Therapists = 1 };

    MasterDataController(QMainWindow *mainWindow, QMdiArea *workspace);
    ~MasterDataController() override;

    // The list window of the kind, built anew (an open one is replaced and its maximized state
    // taken over); null when the database cannot be opened.
    PWorkBox *showList(Kind kind);
    // The list built last; null when its window is gone.
    PDataList *list(Kind kind) const;
    // The number of the row of the last context menu.
    QString selectedNumber(Kind kind) const;

    // The empty form of a new record; null when none was opened (no database, busy, no form file).
    PDataInput *newRecord(Kind kind);
    // The form of the record in a row of the list (after recordExists()); an open form of the
    // same number is replaced, forms of other numbers stay.
    PDataInput *openRecord(Kind kind, int row);
    // Double click: only when the row under the pointer (global position) is the current one.
    PDataInput *openRecordAt(Kind kind, int row, const QPoint &globalPos);
    // Whether the record of the list's current row is still stored; shows " Kostenträger ist
    // gelöscht worden. " or "Therapeut ist gelöscht worden." when not.
    bool recordExists(Kind kind);
    // The context menu of a row (caller owns): "Spaltenbreite anpassen", "Löschen".
    QMenu *popupMenu(Kind kind, int row);
    void popup(Kind kind, int row, const QPoint &globalPos);
    void adjustColumns(Kind kind);
    // Deletes the record of the last context menu after the checks and the question, which names
    // it; refused by name when its number now holds another record (the list is then built anew).
    void deleteRecord(Kind kind);
    // Rebuilds the list of the kind when its window is open (visible or minimized).
    void refreshList(Kind kind);
    // Rebuilds the open insurer and therapist lists after each import of those by `actions`.
    void followImports(MasterFileActions *actions);

    // Refills the insurer list (when one is open) for a list-type text and stores the text as
    // [KostentraegerListe] LetzteWahl in vesk.ini (when the file exists).
    void loadInsurerListType(const QString &text);
    // The stored list type; "Eigene Liste" when none is stored.
    static QString storedInsurerListType();

    // The read-only list of the MediData partner database's insurers; null when the partner
    // database is missing or cannot be opened.
    PWorkBox *showMedidataList();
    PDataList *medidataList() const { return m_medidataList; }

signals:
    // A list window was built: the main window makes its list the current export list.
    void listShown(PDataList *list);

private:
    struct Spec;
    static const Spec &spec(Kind kind);
    bool invokeMain(const char *slot);
    void connectMain(QObject *sender, const char *signal, const char *slot);
    // Closes the forms whose object name matches the whole pattern and tells whether one of them
    // was maximized. Returns the form that refused to close (its user kept unsaved changes), or
    // null when all closed.
    PDataInput *closeForms(const QString &pattern, bool *maximized);
    // The pattern of the forms of a record; of the new-record form for a null number.
    static QString formPattern(Kind kind, const QString &nr);
    // closeForms for the forms of a record: its own, and the new-record form once that has
    // stored the record under this number.
    PDataInput *closeRecordForms(Kind kind, const QString &nr, bool *maximized);
    PDataInput *buildForm(Kind kind, const QString &name, const QString &file, const QString &number,
                          bool maximized);
    PWorkBox *buildListWindow(const char *boxName, const QString &caption, const char *listName,
                              const char *icon, PDataList **listOut, QWidget **searchBar,
                              QWidget **buttonRow);
    void placeListWindow(PWorkBox *window, PDataList *list, bool maximized, int sumColumns,
                         int extraHeight);
    // --> PDF, --> Word, --> Excel, the list-type box (insurers), print and the letter bar.
    void addBottomButtons(QWidget *row, PDataList *list, bool typeBox, int letterColumn);
    void addListTypeBox(QWidget *row);

    QPointer<QMainWindow> m_main;
    QPointer<QMdiArea> m_workspace;
    QPointer<PDataList> m_lists[2];
    QString m_selected[2];
    QStringList m_selectedRow[2]; // the cells of that row as the list showed them
    QPointer<PDataList> m_medidataList;
};
