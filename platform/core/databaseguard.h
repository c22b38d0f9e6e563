// The one way every program opens an SQLite database file for writing (the practice database
// above all, which the practice program, the transfer program and the record of sent files share).
// A file that a check of this process warned about (ProtectedFiles), one with the journal of
// another state of the file beside it, one that is no database (empty, without the SQLite header)
// or one that fails its check is refused: nothing writes over what a restore could still save.
// The check of the whole file (quick_check) runs at the first write of a process to a file; the
// practice program runs it at start instead (PSQLiteDatabase::checkFile) and marks what it warned
// about, so each program keeps the warning without a word from the others.
#pragma once

#include <QString>

struct sqlite3;

namespace DatabaseGuard {

// Whether the rollback journal beside fileName belongs to another state of the file: it holds
// the first page as it was before the interrupted transaction, and that transaction's commit
// raises the change counter (bytes 24-27) by one at most. A database copied in by hand over the
// crashed one has another counter; rolling the journal back into it would write pages of the old
// file into it. A journal without the first page, or one that is not hot, tells nothing.
bool hasForeignJournal(const QString &fileName);

enum class Missing {
    Refuse, // a missing or empty file is no database to write to (a wrong path, a drive not there)
    Create, // a missing file is made (empty, readable by its owner only), unless a check of this
            // process found it in place before: then it went missing while the programs ran
    CreateAsked, // made also then: the user asked for a new database file
};

enum class WholeCheck {
    AtFirstWrite, // quick_check at the first write of this process to the file
    AtStart,      // the program checked it at start and protected what it warned about
};

// Why a log beside fileName must not be taken into it, naming the log; "" when none lies there.
// A rollback journal of another state (hasForeignJournal), and a write-ahead log (-wal) beside a
// file that does not keep one (its header says rollback journal, or it is too short to say):
// the programs never switch a file to write-ahead logging, so such a log (and the -shm beside
// it) belongs to another file or another state. SQLite reads a file through a -wal it finds
// and a connection that may write copies the log into the file when it closes.
QString foreignLogRefusal(const QString &fileName);

// Why nothing may be written to fileName now, or "" when it may be opened for writing. Reads the
// file (its header, the logs beside it); with WholeCheck::AtFirstWrite the whole file once per
// process (a file that passed is not read again). A file a check of this process found in place
// (openForCheck: the start's check of the practice database, the connection dialog's, the
// backup's) is never created again with Missing::Create: a practice database that went missing
// while the programs ran is refused by name, not replaced by an empty one.
QString writeRefusal(const QString &fileName, Missing missing = Missing::Refuse,
                     WholeCheck whole = WholeCheck::AtFirstWrite);

// Opens fileName read-write (creating it as missing says), waiting up to busyTimeoutMs for
// another program's lock; null when writeRefusal refuses or SQLite cannot open it, and *error
// (when given) says why.
sqlite3 *openForWriting(const QString &fileName, Missing missing, WholeCheck whole,
                        int busyTimeoutMs, QString *error);

// The one way a check opens a database file: read-only (such a connection never writes the file
// nor a log beside it) and only when no foreign log lies beside it (foreignLogRefusal: a
// read-only connection would still read the file through a -wal). A journal of the file's own
// interrupted transaction is rolled back first through a connection that may write, as the next
// write would do (not for a file a check warned about). Null when refused or when SQLite cannot
// open or read it: *error (when given) says why, *code (when given) is SQLite's result code, or
// SQLITE_OK (0) when the guard refused and *error is a whole sentence naming the log. A lock
// held by another program for longer than busyTimeoutMs gives isLockCode(*code).
sqlite3 *openForCheck(const QString &fileName, int busyTimeoutMs, QString *error,
                      int *code = nullptr);

// A read-only connection to a file the guard refuses to write to, for showing what it holds. A
// foreign log beside it is neither read nor touched: the file is read as it lies.
sqlite3 *openForReading(const QString &fileName, int busyTimeoutMs, QString *error);

// Whether a failed statement's result code says the file is held by another connection (the
// file is sound as far as is known) or damaged.
bool isLockCode(int resultCode);
bool isDamageCode(int resultCode);

// The error met when fileName is read through whole by SQLite's own file layer (as SQLite reads
// it; a failing disk or share, no permission), "" when every byte reads. SQLite answers some read
// errors as damage ("database disk image is malformed" while it loads the schema): damage stands
// only for a file that reads.
QString readError(const QString &fileName);

// Whether an SQLite result code stands for a read that failed rather than for what was read.
bool isReadFailure(int resultCode);
// When the findings of a quick or integrity check are only pages it could not read ("Page 5:
// unable to get the page. error code=266"), and so say nothing about what the file holds: the
// read error and the pages, for the user ("disk I/O error, Seiten 56, 55"); "" otherwise. Every
// check of a whole file reads its findings through this one test before it calls them damage.
QString readFailuresOnly(const QStringList &findings);

// Records that fileName was found damaged while the programs ran (a statement or a backup met
// damage): from now on every connection of this process to it only reads, and every write is
// refused by name, until a restored file takes its place. The one way damage is recorded: false,
// and nothing recorded, when the file does not read through (readError): a read error is no
// damage, and the caller names it as such.
// Besides, the damage is recorded beside the file (fileName + ".vesk-beschaedigt", holding the
// file's stamp), so that every later process refuses to write into that very file as well.
bool reportDamage(const QString &fileName);

// Whether damage of this very file was recorded by an earlier process; writeRefusal refuses such
// a file and the start's check reports it damaged. A file changed since it was marked (size, time
// of the last change: a sound copy put over it with cp, a restored file renamed into its place)
// is checked whole again, indexes against their tables: when it passes, the mark is removed and
// takeLiftedMarkNotice says so; damage marks it as it is now; a lock or a read error leaves the
// mark for the next check. A file unchanged since keeps its mark without a check.
bool hasRecordedDamage(const QString &fileName);
// The same, telling a lock apart: a changed file that another program holds while it is to be
// checked again is Locked (the mark stays, nothing is decided); hasRecordedDamage counts that
// as recorded, since it cannot be ruled out.
enum class Recorded { None, Damage, Locked };
Recorded recordedDamage(const QString &fileName);
// The notice (German, naming the file and its mark) that hasRecordedDamage lifted the mark of
// fileName in this process, once: "" when it did not or the notice was taken before.
QString takeLiftedMarkNotice(const QString &fileName);
// The refusal naming recorded damage and its mark.
QString recordedDamageText(const QString &fileName);
// Removes the record: a check found this file sound.
void forgetDamage(const QString &fileName);

// The refusal of a write that met a lock: names the file.
QString lockedText(const QString &fileName);

} // namespace DatabaseGuard
