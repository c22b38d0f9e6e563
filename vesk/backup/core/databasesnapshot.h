// A consistent copy of an SQLite database that may be written while it is packed: the pages are
// copied through SQLite's online backup under one read transaction into a temporary file, which
// is then packed in place of the database file. The copy holds the practice's data unencrypted:
// it is made in a private folder on the practice's own disk (snapshotFolder()), never on the
// backup medium.
#pragma once

#include "containerio.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QFile;
class QTemporaryFile;

namespace Container {

class DatabaseSnapshot
{
public:
    enum class Outcome {
        Taken,        // file() holds the copy
        NotADatabase, // no SQLite header, or a hot journal a reader may not roll back: pack
                      // its bytes
        Failed,       // error() says why (locked, no room for the copy, ...)
        Damaged,      // a damaged database: SQLite refuses what follows its header or the copy
                      // fails PRAGMA integrity_check; error() names it, damage() gives SQLite's
                      // answer
        Cancelled
    };

    // The temporary copy is made in snapshotFolder() (mode 0600, locked while it lives) and
    // removed when this object goes.
    DatabaseSnapshot();
    ~DatabaseSnapshot();
    DatabaseSnapshot(const DatabaseSnapshot &) = delete;
    DatabaseSnapshot &operator=(const DatabaseSnapshot &) = delete;

    // True when the file begins with "SQLite format 3\0". The header is read through SQLite, so
    // that closing the file again never drops the locks that other connections of this process
    // hold on it (closing any descriptor of a file ends all of the process's POSIX locks on it).
    // With `readable`, bytes behind the header that SQLite refuses as a database make it none.
    static bool isDatabase(const QByteArray &path, bool readable = false);

    // SQLite's PRAGMA integrity_check of a database file that was just written: "" when it
    // passes, else the first lines of SQLite's answer. The file is read as it stands (no locks,
    // no journal); with `recover` a hot journal written beside it is first rolled back, as the
    // first use of the database would.
    static QString damage(const QByteArray &path, bool recover);

    Outcome take(const Job &job, const QByteArray &path);
    // damage() of a copy of the database and its journal or write-ahead log, the journal
    // rolled back as the first open would; "" when whole (or when no copy could be made).
    static QString damageOfPair(const QByteArray &path);
    // After Taken: the copy, opened for reading at its start.
    QFile &file();
    QString error() const { return m_error; }
    // After Damaged: SQLite's answer.
    QString damage() const { return m_damage; }

    // The private folder of the copies: the program sets one on the disk of its program folder;
    // without, a folder of this user below the system's temporary folder.
    static void setSnapshotFolder(const QString &folder);
    static QString snapshotFolder();
    // Creates the folder when missing (mode 0700) and checks that it is a folder of this user and
    // no link; "" when usable, else a German message.
    static QString prepareSnapshotFolder();
    // Removes the copies that a run killed half-way left in the folder (those of a backup still
    // going are locked and stay; a restore's check copy is removed); the number removed.
    static int removeLeftovers();

private:
    std::unique_ptr<QTemporaryFile> m_temp;
    QString m_error;
    QString m_damage;
};

} // namespace Container
