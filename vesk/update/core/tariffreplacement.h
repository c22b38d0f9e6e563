// The replacement of the installed tariff database tariffs/tariffs.db by a downloaded one.
#pragma once

#include "ownmedicaments.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace TariffReplacement {

// "tariffs.db" and "tariffs_new.db" of the tariffs folder.
QString installedName();
QString downloadName();
// "tariffs_old_yyyy_MM_dd_hh_mm_ss.db": the installed database while the new one takes its name.
QString movedAsideName(const QDateTime &when);

// A downloaded database that may be installed, or why not.
struct Download
{
    bool usable = false;
    QString stamp; // UPDATE_TARIFFS_VESK of the file
    QString error; // for the log, German
};
// Checks a downloaded file without opening it: it is there and its size is the one the server
// listed (expectedSize < 0: not known). Its signature is checked next, over these bytes; only a
// signed file is opened (checkDownload).
Download checkArrived(const QString &path, qint64 expectedSize);
// Checks a downloaded file whose signature was verified, before anything else is done with it:
// checkArrived, SQLite's integrity check passes, and the tables (real tables, not views)
// MEDIKAMENTE and UPDATE_TARIFFS_VESK with a stamp are there. A missing file is never created.
Download checkDownload(const QString &path, qint64 expectedSize);


// The installed database as the update sees it.
struct Installed
{
    enum State { Missing, Unreadable, Readable };
    State state = Missing;
    QString stamp;                    // "" when the file has no stamp table
    QList<OwnMedicament> medicaments; // own medicaments, as they are to be carried over
};
Installed readInstalled(const QString &path);

// How a signed download compares with the installed database by their stamps: Newer also for a
// missing installed database or one without stamp; Unknown for one that cannot be read.
enum class Age { Newer, Same, Older, Unknown };
Age compareWithInstalled(const Download &download, const Installed &installed);

// Puts rows in place of the own medicaments of the downloaded database (one transaction, checked
// before the commit).
bool carryOwnMedicaments(const QString &downloadPath, const QList<OwnMedicament> &rows,
                         QString *error);

// Swaps the files of the tariffs folder: the installed database is moved aside, the download takes
// its name, and the moved-aside file is removed (kept, when keepAside; *keptPath then names it).
// When the download cannot take the name, the installed database is put back. False with a German
// text in *error; the folder then holds the installed database as before.
bool swapIntoPlace(const QString &tariffsFolder, const QDateTime &when, QString *error,
                   bool keepAside = false, QString *keptPath = nullptr);

} // namespace TariffReplacement
