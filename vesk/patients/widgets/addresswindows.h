// The address list (patients and referrers) and the birthday list of the main window, with the
// vCard files and web phone-directory searches of their rows.
#pragma once

#include "addresslists.h"

#include <QObject>
#include <QPointer>

#include <functional>

class PatientsController;
class PDataList;
class PWorkBox;
class QMainWindow;
class QMdiArea;
class QMenu;

// Created once as a child of the main window beside the PatientsController, whose exports these
// windows use on their own lists. Windows it opens belong to the workspace.
class AddressWindows : public QObject
{
    Q_OBJECT
public:
    AddressWindows(QMainWindow *mainWindow, QMdiArea *workspace, PatientsController *patients);

    PDataList *addressList() const { return m_addressList; }
    PDataList *birthdayList() const { return m_birthdayList; }
    AddressLists::Content content() const { return m_content; }

    PWorkBox *showAddresses();
    // Refills the address list with a content; nothing without a target.
    void refill(AddressLists::Content content);
    PWorkBox *showBirthdays();
    // Puts the referrer record of a row of the address list on the clipboard.
    void copyReferrer(int row);
    // The list context menu of the address list (caller owns), with "Zuweiser dieser Zeile
    // kopieren" first while the address window shows the referrers.
    QMenu *popupMenu(int row, int tableCol);
    // The row of the last context menu; -1 before one.
    int popupRow() const { return m_popupRow; }

    // One vCard file per row of the address list into <folder>/VESK_vCards/, phone numbers
    // reduced to digits; the number of files written.
    int listToVCards();
    // The vCard of the current row into the chosen folder itself, phone numbers as they stand.
    bool rowToVCard();
    void rowToFirstDirectory();
    void rowToSecondDirectory();

    static QString firstDirectoryName();
    static QString secondDirectoryName();

    // Test hook in place of the folder chooser: returns "" for "cancelled".
    using FolderAsker = std::function<QString(const QString &start)>;
    static FolderAsker setFolderAsker(FolderAsker asker);

private:
    // The list of the address window (null while none is open): what its buttons and menu act on.
    PDataList *target() const;
    QStringList rowCells(int row) const;
    QString askFolder() const;
    void openDirectory(bool first);
    bool closeOld(const QString &caption, const char *name);
    void place(PWorkBox *window, PDataList *list, int extraHeight, bool maximized);

    QPointer<QMainWindow> m_main;
    QPointer<QMdiArea> m_workspace;
    QPointer<PatientsController> m_patients;
    QPointer<PDataList> m_addressList;
    QPointer<PDataList> m_birthdayList;
    AddressLists::Content m_content = AddressLists::Content::Therapy;
    int m_popupRow = -1;
};
