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
    Create, // a missing file is made (empty, readable by its owner only)
};

enum class WholeCheck {
    AtFirstWrite, // quick_check at the first write of this process to the file
    AtStart,      // the program checked it at start and protected what it warned about
};

// Why nothing may be written to fileName now, or "" when it may be opened for writing. Reads the
// file (its header, the journal beside it); with WholeCheck::AtFirstWrite the whole file once per
// process (a file that passed is not read again).
QString writeRefusal(const QString &fileName, Missing missing = Missing::Refuse,
                     WholeCheck whole = WholeCheck::AtFirstWrite);

// Opens fileName read-write (creating it as missing says), waiting up to busyTimeoutMs for
// another program's lock; null when writeRefusal refuses or SQLite cannot open it, and *error
// (when given) says why.
sqlite3 *openForWriting(const QString &fileName, Missing missing, WholeCheck whole,
                        int busyTimeoutMs, QString *error);

} // namespace DatabaseGuard
