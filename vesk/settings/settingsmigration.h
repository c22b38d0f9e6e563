// Conversion of the settings files of earlier releases into vesk.ini and config_1/.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Earlier releases kept single settings in small files of the program folder. Each old file still
// present is converted (keys of vesk.ini, or a new list file below config_1/), a copy is put into
// ini.old/ (byte for byte, written atomically) and the old file is removed, so a second run finds
// nothing to do. A file whose conversion could not be completed stays and is tried again at the
// next start.
class SettingsMigration
{
public:
    // Runs the whole migration on programFolder(); returns, for the user, what could not be
    // written (one German line each, the file named), empty when all went well.
    static QStringList run();

    // The entries of a tab-separated list (empty entries dropped) without the given positions of
    // the old list; each remaining entry followed by one tab.
    static QString convertHiddenLines(const QString &oldText, const QList<int> &removed);
};
