// The patient menu's file actions: the export of the patient table, the add-import of such a
// file, the expert imports of payers and patients with their column mapping, and the import of a
// person list of another practice program.
#pragma once

#include "mappedimport.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class PListEdit;
class QMainWindow;

// Created once as a child of the main window. The logic lives in PatientFile, MappedImport and
// PersonListImport; this class asks for files and choices and shows the messages.
class PatientFileActions : public QObject
{
    Q_OBJECT
public:
    explicit PatientFileActions(QMainWindow *mainWindow);

    void exportPatients();
    void addImport();
    void importExpert(MappedImport::Target target);
    void importPersonList();
    // The file records (by index) whose rows are marked in the running expert import's list.
    void saveRowsForDialog();
    QList<int> markedRows() const { return m_marked; }

    // Hooks that tests use in place of the modal dialogs. The file asker returns "" for
    // "cancelled"; the mapping asker gets the line labels, the offered columns and the stored
    // choices and changes the choices; the list asker gets the file and the mapping and returns
    // the transfer mode (0 cancelled, 1 all, 2 new only, 3 marked) and may set the marked rows.
    using FileAsker = std::function<QString(const QString &caption, bool save)>;
    using MappingAsker = std::function<bool(const QStringList &labels, const QStringList &offered, QStringList *choices)>;
    using ListAsker = std::function<int(const MappedImport::File &file, const MappedImport::Mapping &mapping,
                                        QList<int> *marked)>;
    static FileAsker setFileAsker(FileAsker asker);
    static MappingAsker setMappingAsker(MappingAsker asker);
    static ListAsker setListAsker(ListAsker asker);

private:
    QString askFile(const QString &caption, bool save, const QString &okText, const QString &start);
    bool askMapping(const MappedImport::Texts &texts, const QStringList &labels, QStringList *choices);
    // The transfer mode and the rows to transfer with their file line numbers: from the list as
    // shown (its order, its marks, its corrected cells), or the file's records through the hook.
    int askList(const QString &path, const MappedImport::File &file,
                const MappedImport::Mapping &mapping, QList<QStringList> *records,
                QList<int> *lines);

    QPointer<QMainWindow> m_main;
    QPointer<PListEdit> m_importTable;
    QList<int> m_marked;
};
