// The backups of the practice program without windows: the settings of [Backup] and [Restore]
// in vesk.ini, the backup files and their names, the rotation of earlier backups, backup.log,
// the restore's kinds and targets, and backauto.
#pragma once

#include "containerio.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace Backup {

// ---- settings (vesk.ini of the program folder, read anew at each call) ------------------------
// The target folders that [Backup] Ablage names ("1", "2", "3" or "alle"), stripped, empty ones
// left out; empty when vesk.ini cannot be read.
QStringList targetFolders(const QString &iniFile);
bool overwriteEnabled(const QString &iniFile);
// The files of the items of Zusatzdateien, relative to the program folder: a file as named, a
// folder whole (every plain file below it). Items that are not taken (outside the program folder,
// a link, not found, no plain file) go to *leftOut, each "item: why".
QStringList extraFiles(const QString &iniFile, const QString &programFolder,
                       QStringList *leftOut = nullptr);
// The notice naming the items extraFiles left out; "" when none.
QString extraFilesLeftOutText(const QStringList &leftOut);
QString ownSourceFolder(const QString &iniFile);
bool restoreChooseFolder(const QString &iniFile);
// Writes a chosen folder as the target that Ablage names ("alle": the first); false when the
// file cannot be written.
bool storeTargetFolder(const QString &iniFile, const QString &folder);
bool storeOwnSourceFolder(const QString &iniFile, const QString &folder);

// ---- backup files ------------------------------------------------------------------------------
enum class Kind { Minimal, Full, Automatic };

QString stampOf(const QDateTime &when); // "_yyyyMMdd_hhmmss"
// target folder + "/" (unless it ends in "/" or "\") + "backup_dat_vesk" or "backup_vesk0000"
// + stamp.
QString backupFileName(const QString &targetFolder, Kind kind, const QString &stamp);
// The trailer of the kind + stamp; automatic backups have none.
QByteArray trailerText(Kind kind, const QString &stamp);
// The files of the minimal backup that exist, absolute, in their fixed order, then the database
// file and the extra files not yet listed. The fixed list holds every file the program writes
// into the program folder for the practice: its settings, the own code lists (_rfecode.txt,
// _reporting.txt), the invoice logo (logo*.jpg), tariffs/tariffs.db with the own medicaments,
// the bookkeeping (finance/), the day clinic's attendance lists (Praesenzlisten_TK/), the
// reminder texts (reminder/) and the record of sent invoices (medidata/medidata.db).
// The entries of that fixed list below the program folder ("/vesk.ini"; "/logo*.jpg" a pattern
// of names; "/finance/" a folder, every plain file below it).
const QStringList &minimalBackupEntries();
// What the program keeps in the program folder that the minimal backup leaves out (shipped and
// downloaded lists, the program's own files, documents exchanged with outside parties): entries
// as above. Every path the program forms below the program folder is in one of the two lists.
const QStringList &notInMinimalBackup();
QStringList minimalBackupFiles(const QString &programFolder, const QString &databaseFile,
                               const QStringList &extra);
// The practice database as an entry of that list ("/" + its path relative to the program folder,
// folders kept); "" when its name leads out of the program folder.
QString databaseEntry(const QString &databaseFile);
// Why a minimal backup cannot be made for this database name: none given (no practice database
// connected), one outside the program folder, which the list cannot hold, or (with
// programFolder) one that is not there as a file, which the list would silently leave out; ""
// when it can.
QString minimalBackupRefusal(const QString &databaseFile,
                             const QString &programFolder = QString());
// Whether the folder source holds the practice database (a name relative to programFolder):
// both compared with the links of their folders resolved, so that a folder chosen through a link
// holds what its real path holds.
bool holdsPracticeDatabase(const QString &source, const QString &databaseFile,
                           const QString &programFolder);
// Why a backup of the folder source would miss the practice database: no name given (no practice
// database connected), or the database (a name relative to programFolder) lies in source but is a
// symbolic link or is reached through one, which backups do not follow; "" when it is packed as
// it is, or lies outside source.
QString linkedDatabaseRefusal(const QString &databaseFile, const QString &programFolder,
                              const QString &source);

// Why no backup may be written now for the practice database of the connection (databaseFile,
// read as the connection reads it, below programFolder; "../" steps lead out of it), or "": no
// name given (no practice database connected: "Es ist keine Praxis-Datenbank verbunden: es wird
// kein Backup gemacht."), a database that does not exist (the backup would not hold the
// practice's data), one the start-up warned about (PSQLiteDatabase::isProtected), one that fails
// PSQLiteDatabase::checkFile with the practice's tables (empty, cut, damaged, without the tables),
// or one locked by another program. A backup of it would rotate a good backup away.
QString practiceDatabaseRefusal(const QString &databaseFile, const QString &programFolder);

// Every reason not to write a backup of `kind` of the folder source for the practice database
// databaseFile of programFolder: minimalBackupRefusal for minimal backups, a database outside
// source (the backup would not hold it), linkedDatabaseRefusal and practiceDatabaseRefusal. ""
// when the backup may be written. writeBackup asks it itself before it writes anything (all but
// checkFile: it checks the copy it packs, the practice database must be packed whole).
QString backupRefusal(Kind kind, const QString &databaseFile, const QString &programFolder,
                      const QString &source);

struct Result
{
    QString file;  // the backup written, empty when none
    QString error; // the message when it failed
    bool cancelled = false;
    // The symbolic links of the folder, which the backup does not hold (see leftOutLinksText).
    QStringList leftOutLinks;
    // The damaged databases beside the practice database, which the backup does not hold: one
    // line each, path and what is wrong (see leftOutDatabasesText).
    QStringList leftOutDatabases;
    // What the rotation did: the earlier backups it deleted, and each one it kept and why (its
    // practice database holds patients or cases that the new one's lacks, named by number, or
    // work it lacks: services, invoices and payments, counted; files in a folder that is a link
    // now; the new one holds none; it cannot be read; no practice database to compare with), and
    // the cases the deleted ones held that the program recorded as deleted; "" when it did not run
    // or found no earlier
    // backup. With rotation it also names the earlier backups in the target folder that the list
    // does not know: the rotation never deletes them.
    QString keptEarlier;
    // What runs of this program folder killed half-way had left (an empty claimed name, a
    // temporary file) and this run removed; each is named in backup.log and in keptEarlier.
    QStringList removedDebris;
};

// The message naming the links a backup or encrypted folder left out; "" for none.
QString leftOutLinksText(const QStringList &links);
// The message naming the damaged databases a backup left out; "" for none.
QString leftOutDatabasesText(const QStringList &databases);

// The list of the backup files that this program folder wrote (one path a line, with the patients
// its practice database held and marks: path, tab, number, then "F:" and its cases (patient and
// case numbers, compressed, base 64), "W:" and its work (services, invoices, payments, and what
// the program recorded as deleted: undone invoice numbers, deleted cases, payments taken back,
// services deleted or corrected with the numbers of their records and the last number given;
// then the paths below the folder backed up at which a rotation found it holds files or none, a
// link left out holding none; compressed, base 64; not in the lines of earlier versions),
// "rotierend" for one
// written to be rotated and "behalten" for one a rotation kept, each after a tab): rotation
// deletes only those,
// never a backup that another PC wrote into a shared folder, nor one written before the list was
// kept (those stay readable; they are simply not rotated). Without a list set, rotation deletes
// nothing. Every change of the list holds a lock file beside it ("<list>.lock"), so that the
// programs of two workstations working in one program folder never lose each other's entries.
void setOwnBackupsList(const QString &file);
QStringList ownBackups();

// Writes one backup of `source` (for Minimal: the program folder, with `files`) into
// targetFolder. With `practiceDatabase` (the practice database as the connection names it,
// relative to programFolder; programFolder "" means source) nothing is written when
// backupRefusal refuses, and the practice database must be packed whole: when its copy fails
// SQLite's check the backup fails, and the file is marked through markDamaged when the file
// itself is damaged (the message says so). Its name is claimed in the
// folder before anything is written (created exclusively), so that two PCs backing up into
// one folder in the same second never share a name: a name that is taken moves the stamp on by a
// second (file name and trailer alike). The file is whole once the run succeeded; a failed or
// cancelled run removes it. The file is added to ownBackups() with the cases its practice
// database holds, read from the very copy that is packed.
// With `rotate`, after success, the earlier backups of the same kind and of the same folder
// (the source path stored in manual backups; automatic ones are of the program folder) in that
// folder that are among ownBackups() and have an earlier stamp (never a later one: that is another
// workstation's newer backup) are looked at: the newest of them, those written with `rotate` and
// those an earlier rotation kept (never others, written while rotation was off). Newest first,
// one is deleted when a newer backup that stays (the new one or one kept) holds every patient
// and case it holds (by number) and all of its work, but what the program recorded as deleted
// (a case deleted in the patient list, an invoice undone, a payment taken back in the payments
// window or by a booked reversal, a service deleted or corrected, as the database recorded it
// after the older backup was written: servicedeletions.h): any service (by content: patient, case, date, position,
// quantity; open and billed alike), invoice or payment it lacks otherwise keeps it, and so do
// files the older one holds in a folder that is a link now (left out). Otherwise it is kept,
// named with what the new one lacks, and looked at again at every rotation; so is one that cannot
// be read. The cases and work of an earlier backup are read from the list; for one listed without
// them only its practice database is read out of it, into the private folder of the database
// copies; whether it holds files where a link is now is learnt from its records, once. Nothing is
// rotated when no practice database is given (nothing to compare with), when the new backup holds
// no patients, or when a damaged database was left out. A link that was one already in the older
// backup does not stop the rotation (it is named).
// Result::keptEarlier says what the rotation did. Manual full backups, minimal backups and
// automatic backups are told apart by their trailer.
// A damaged database in the folder fails the backup when it is the practice database; any other
// is left out and named in Result::leftOutDatabases, and it stays where it is, untouched.
// A claimed name is listed as being written ("laufend") until the run ends; first of all, each
// run removes what runs of this program folder killed half-way left in their target folders
// (the empty claimed name and the temporary file; Result::removedDebris, named in backup.log):
// those whose process on this host is gone, or, from another host, that nothing was written to
// for 12 hours.
// Refused before anything is written: a target folder for which backups are listed, none of
// them there, that holds nothing at all and has no file system mounted on it (a mount point
// without its medium: the backup would land on the disk beneath), and a source folder that holds
// nothing (a share not connected). Entries whose file is not found stay listed (their medium
// may be elsewhere, two disks used in turn): their rotation comes when the medium is back.
Result writeBackup(const Container::Job &job, const QByteArray &keyText, Kind kind,
                   const QString &source, const QStringList &files, const QString &targetFolder,
                   const QString &stamp, bool rotate, const QString &progressText = QString(),
                   const QString &practiceDatabase = QString(),
                   const QString &programFolder = QString());

// The patients of a practice database (the file read only, never created): the distinct patient
// numbers of the patient table, whose rows are the patients' cases; -1 when it cannot be read or
// has no patient table.
qint64 patientCount(const QString &databaseFile);

// The backup of the same kind with the greatest stamp in the folder among ownBackups() that is
// earlier than the stamp of `except` (any stamp when `except` is ""), never `except`; "".
QString newestEarlierBackup(const QString &targetFolder, Kind kind, const QString &except);

// The one way a backup (or any packing or copy of databases) reports a database it found
// damaged (its copy fails SQLite's check, SQLite refuses it, a *.db without its header): the
// file itself is checked whole (PSQLiteDatabase::checkFile with Depth::Whole: indexes against
// their tables, which the start's quick check leaves out) and, when damaged, marked as the
// start's warning marks it (PSQLiteDatabase::protectFile): from then on nothing of the program
// writes into it and no backup of it is made until it is restored. A file with a journal or log
// beside it is not checked (the check could roll it in): nothing is changed. True when marked.
bool markDamaged(const QString &databaseFile);

// ---- backup.log
// ----------------------------------------------------------------------------------
// "\n" + date + "  " + time + "  Backup: " (or "  Restore: ") + from + " to " + to.
QString logLine(bool restore, const QString &from, const QString &to, const QDateTime &when);
// Appends the line to programFolder + "backup.log" (whole-file write); false when not written,
// and *error (when given) says why, naming the file. A line is written in Latin-1 as ever, or in
// UTF-8 when it holds characters beyond Latin-1.
bool appendLog(const QString &programFolder, const QString &line, QString *error = nullptr);
// The text of backup.log: each line read as UTF-8 when it is valid UTF-8, else as Latin-1.
QString logText(const QByteArray &bytes);

// ---- restore ------------------------------------------------------------------------------------
struct RestorePlan
{
    bool readable = false; // false: a minimal backup whose trailer is not one
    bool sourcePathStored = false;
    bool compressed = false;
    QString storedSource; // the stored source path, "" for automatic backups
};
// Chooses the reading by the file's name and trailer. Files without a trailer and without a
// stored source path are automatic backups: read plain, without stored path.
RestorePlan planRestore(const QString &backupFile);
// The target: the stored source path + ".restored"; for automatic backups, and for a stored path
// that is empty or not absolute, the program folder (without its "/") + ".restored".
QString restoreTarget(const RestorePlan &plan, const QString &programFolder);
// The target itself when free, else the target + ".1", ".2" ...
QString numberedTarget(const QString &target);

// Reads the backup into targetFolder with the plan's options. "" on success and after a cancel.
// Every restored SQLite database is checked as the program will open it; one that fails SQLite's
// integrity check fails the restore (the message names it, also in *damagedDatabases when
// given), and the target is as it was before. With damagedDatabases and practiceDatabase (the
// practice database as the connection names it, below the program folder) only a damaged
// practice database does that: another damaged one is left out (a file it would replace stays as
// it is), named in *damagedDatabases, and everything else is restored; the caller names them.
// The lock of a sending (versand.lock) is never restored: it is the lock of a sending of the time
// of the backup, maybe of another workstation.
QString restoreBackup(const Container::Job &job, const QByteArray &keyText,
                      const QString &backupFile, const RestorePlan &plan,
                      const QString &targetFolder, const QString &progressText = QString(),
                      QStringList *damagedDatabases = nullptr,
                      const QString &practiceDatabase = QString());

// ---- backauto
// -------------------------------------------------------------------------------------
struct AutoSettings
{
    bool on = false;
    QString time; // "hh:mm:ss"
    QString password;
};
// A file that is there but cannot be read gives the settings off, and *error (if given) names it
// and the reason; *error stays empty otherwise, also for a missing file (off).
AutoSettings readAutoSettings(const QString &file, const QString &loginPassword, QString *error = nullptr);
// False, with the file as it was and *error naming it, when it cannot be written.
[[nodiscard]] bool writeAutoSettings(const QString &file, const QString &loginPassword,
                                     const AutoSettings &settings, QString *error = nullptr);
// The next backup at the time of day (local time): today when still ahead, else tomorrow, and
// never on or before doneDay (the day whose backup has run). On the day of the spring clock
// change a time in the skipped hour runs when the clock has jumped past it; in the autumn hour
// that comes twice it runs once. Invalid for an invalid time.
QDateTime nextBackupTime(const QDateTime &now, const QString &time, const QDate &doneDay = QDate());
// Milliseconds from now to nextBackupTime (always more than 0); -1 for an invalid time.
qint64 msUntilNextBackup(const QDateTime &now, const QString &time, const QDate &doneDay = QDate());

} // namespace Backup
