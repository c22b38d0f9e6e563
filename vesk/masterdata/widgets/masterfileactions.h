// The file entries of the menus "Eigene Tarife", "Metatarife", "Kostenträger" and "Therapeuten":
// export to a text file, replacing import, update and adding from one (MasterFiles).
#pragma once

#include "masterfiles.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Created once as a child of the main window. Asks for the file and, before replacing or
// changing stored rows, for a confirmation, then closes the open insurer or therapist forms
// whose rows the import may change; shows the busy note while it works and the result in a
// notice afterwards. Nothing is kept between runs.
class MasterFileActions : public QObject
{
    Q_OBJECT
public:
    explicit MasterFileActions(QWidget *mainWindow);

    void exportFile(MasterFiles::Kind kind);
    void importFile(MasterFiles::Kind kind, MasterFiles::Mode mode);

    // The busy note of the main window: shown with a text, hidden with an empty one.
    using BusyNote = std::function<void(const QString &text)>;
    void setBusyNote(BusyNote note) { m_busy = std::move(note); }

    // True, after telling the user, while the metatariff window ("childMetaWspace") is open: it
    // stores all positions of its metatariff after each change with the values it shows, so a
    // metatariff import or update beneath it would be undone.
    static bool refuseWhileMetatariffWindowOpen(QWidget *mainWindow);

    // Tests answer the file dialogs through this hook: caption and whether a file is saved;
    // "" for cancelled.
    using FileAsker = std::function<QString(const QString &caption, bool save)>;
    static FileAsker setFileAsker(FileAsker asker);

signals:
    // Own tariffs were imported or added: the own-tariff list is to be shown anew.
    void tariffsChanged();
    // An import changed the stored rows of the kind (also when only some lines went in): lists
    // of them still open show rows that may no longer be stored under their numbers.
    void recordsImported(MasterFiles::Kind kind);

private:
    QString askFile(const QString &caption, bool save, const QString &okText);
    void busy(const QString &text);

    QPointer<QWidget> m_main;
    BusyNote m_busy;
};
