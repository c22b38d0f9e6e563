// The one way the programs read the raw bytes of a database file or of a log beside it (the
// rollback journal "-journal", the write-ahead log "-wal"): through SQLite's own file layer.
//
// A process's locks on a file are POSIX record locks, and closing ANY descriptor of the file
// drops every one of them, those of the process's SQLite connections included. A header read
// with QFile, open() or a stream would so release the lock of a transaction under way on
// another connection, and another program could write into the middle of it. SQLite's file
// layer shares one record of the locks per file between all its handles and keeps the
// descriptor of a handle closed while locks are held open until they are released: a read
// through it never releases a lock.
#pragma once

#include "atomicwriter.h"

#include <QByteArray>
#include <QString>

struct sqlite3_file;

namespace DatabaseFile {

enum class Kind {
    Database, // the database file itself
    Journal,  // its rollback journal (fileName + "-journal")
    Wal,      // its write-ahead log (fileName + "-wal")
};

// A read-only handle on one file; closed (through SQLite) when it goes.
class Reader
{
public:
    explicit Reader(const QString &fileName, Kind kind = Kind::Database);
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    bool isOpen() const { return m_file != nullptr; }
    // SQLite's result code of the open (SQLITE_CANTOPEN for a missing file), or of the last read
    // that failed; SQLITE_OK when all went well.
    int result() const { return m_result; }
    QString errorText() const;

    // The size in bytes, -1 when it cannot be told.
    qint64 size();
    // Up to length bytes from offset; fewer at the end of the file, none when the read failed
    // (result() says why).
    QByteArray read(qint64 offset, int length);

    // Takes a shared lock on the database file as an SQLite reader does (SQLITE_BUSY while
    // another connection holds it for writing), and whether another connection has begun a
    // write (holds the reserved lock). For the database kind only; the lock goes with the handle.
    int lockShared();
    bool writeBegunElsewhere();

private:
    QByteArray m_path;
    QByteArray m_handle;
    sqlite3_file *m_file = nullptr;
    int m_result = 0;
    bool m_locked = false;
};

// The first length bytes of the file (fewer when it is shorter; empty when it cannot be read).
QByteArray head(const QString &fileName, int length, Kind kind = Kind::Database);

// The error met when the file is read through whole, "" when every byte reads.
QString readError(const QString &fileName, Kind kind = Kind::Database);

// Copies the file of that kind beside the database fileName to target, read through the reader
// (a database under a shared lock, so that no commit changes it midway) and written whole by the
// atomic writer or not at all. False when it fails: *error (when given) names the file and why;
// a database held by another program for writing is named locked.
bool copy(const QString &fileName, Kind kind, const QString &target,
          Platform::AtomicWriter::Access access, QString *error);

// The name of the file of that kind beside the database fileName.
QString nameOf(const QString &fileName, Kind kind);

} // namespace DatabaseFile
