// Conversion of the settings files of earlier releases into vesk.ini and config_1/.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Earlier releases kept single settings in small files of the program folder. Each old file still
// present is converted (keys of vesk.ini, or a new list file below config_1/), a copy is put into
// ini.old/ (byte for byte, written atomically) and the old file is removed, so a second run finds
// nothing to do. A file whose conversion could not be completed stays and is tried again at the
// next start. The values of a file are written once: vesk.ini marks the file as taken over in the
// same save, and a marked file that could not be moved into ini.old/ is never read into vesk.ini
// again (a value changed since then stays); only the move is tried again.
class SettingsMigration
{
public:
    // Runs the whole migration on programFolder(); returns, for the user, what could not be
    // written (one German line each, the file named), empty when all went well.
    static QStringList run();

    // The notice for the user of what run() returned, each line saying what happened to its file
    // (kept for the next start, or taken over but not moved); empty when nothing is to be said.
    static QString notice(const QStringList &problems);

    // The entries of a tab-separated list (empty entries dropped) without the given positions of
    // the old list; each remaining entry followed by one tab.
    static QString convertHiddenLines(const QString &oldText, const QList<int> &removed);
};
