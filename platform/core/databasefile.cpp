// Raw reads of database files through SQLite's file layer.
#include "databasefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <sys/stat.h>

namespace DatabaseFile {

QString nameOf(const QString &fileName, Kind kind)
{
    switch (kind) {
    case Kind::Database:
        break;
    case Kind::Journal:
        return fileName + QStringLiteral("-journal");
    case Kind::Wal:
        return fileName + QStringLiteral("-wal");
    }
    return fileName;
}

Reader::Reader(const QString &fileName, Kind kind)
{
    sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
    if (!vfs) {
        m_result = SQLITE_ERROR;
        return;
    }
    const QString name = nameOf(fileName, kind);
    if (name.isEmpty()) {
        m_result = SQLITE_CANTOPEN;
        return;
    }
    // The handle of each file is opened as a database's: SQLite keeps one record of the locks
    // per file (by device and inode) for all such handles, and holds back the close of the
    // descriptor while any of them is locked.
    // SQLite's file layer reads the name's URI parameters behind its end: two more zero bytes.
    m_path = QFile::encodeName(QFileInfo(name).absoluteFilePath());
    const QByteArray path = m_path + QByteArray(2, '\0');
    m_handle = QByteArray(vfs->szOsFile, '\0');
    auto *file = reinterpret_cast<sqlite3_file *>(m_handle.data());
    int outFlags = 0;
    m_result = vfs->xOpen(vfs, path.constData(), file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &outFlags);
    if (m_result != SQLITE_OK) {
        if (file->pMethods)
            file->pMethods->xClose(file);
        return;
    }
    m_file = file;
}

Reader::~Reader()
{
    if (!m_file)
        return;
    if (m_locked)
        m_file->pMethods->xUnlock(m_file, SQLITE_LOCK_NONE);
    m_file->pMethods->xClose(m_file);
}

QString Reader::errorText() const
{
    return QString::fromUtf8(sqlite3_errstr(m_result));
}

qint64 Reader::size()
{
    if (!m_file)
        return -1;
    sqlite3_int64 bytes = 0;
    const int rc = m_file->pMethods->xFileSize(m_file, &bytes);
    if (rc != SQLITE_OK) {
        m_result = rc;
        return -1;
    }
    // SQLite's unix layer reports a file of one byte as empty (a byte it may write into a new
    // database on some file systems): the file itself says.
    struct stat st {};
    if (bytes == 0 && ::stat(m_path.constData(), &st) == 0 && st.st_size == 1)
        return 1;
    return bytes;
}

QByteArray Reader::read(qint64 offset, int length)
{
    if (!m_file || length <= 0 || offset < 0)
        return QByteArray();
    const qint64 total = size();
    if (total < 0)
        return QByteArray();
    if (offset >= total)
        return QByteArray();
    const int wanted = int(qMin<qint64>(length, total - offset));
    QByteArray bytes(wanted, '\0');
    const int rc = m_file->pMethods->xRead(m_file, bytes.data(), wanted, offset);
    if (rc == SQLITE_IOERR_SHORT_READ) {
        // Shrunk meanwhile: SQLite fills the rest with zeros; what is there was read.
        const qint64 now = size();
        bytes.truncate(int(qBound<qint64>(0, now - offset, wanted)));
        return bytes;
    }
    if (rc != SQLITE_OK) {
        m_result = rc;
        return QByteArray();
    }
    return bytes;
}

int Reader::lockShared()
{
    if (!m_file)
        return m_result;
    if (m_locked)
        return SQLITE_OK;
    const int rc = m_file->pMethods->xLock(m_file, SQLITE_LOCK_SHARED);
    m_locked = rc == SQLITE_OK;
    return rc;
}

bool Reader::writeBegunElsewhere()
{
    int reserved = 0;
    if (!m_file || m_file->pMethods->xCheckReservedLock(m_file, &reserved) != SQLITE_OK)
        return false;
    return reserved != 0;
}

QByteArray head(const QString &fileName, int length, Kind kind)
{
    Reader reader(fileName, kind);
    return reader.read(0, length);
}

QString readError(const QString &fileName, Kind kind)
{
    Reader reader(fileName, kind);
    if (!reader.isOpen())
        return reader.errorText();
    const qint64 total = reader.size();
    if (total < 0)
        return reader.errorText();
    const int chunk = 1 << 16;
    for (qint64 at = 0; at < total; at += chunk) {
        const QByteArray bytes = reader.read(at, chunk);
        if (reader.result() != SQLITE_OK)
            return reader.errorText();
        if (bytes.isEmpty())
            break; // the file shrank meanwhile: what is there was read
    }
    return QString();
}

bool copy(const QString &fileName, Kind kind, const QString &target,
          Platform::AtomicWriter::Access access, QString *error)
{
    const QString source = nameOf(fileName, kind);
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("Die Datei %1 kann nicht gelesen werden (%2).")
                         .arg(QDir::toNativeSeparators(source), why);
        return false;
    };
    Reader reader(fileName, kind);
    if (!reader.isOpen())
        return fail(reader.errorText());
    if (kind == Kind::Database) {
        const int locked = reader.lockShared();
        if (locked != SQLITE_OK) {
            if (error)
                *error = QStringLiteral("Die Datenbank %1 ist von einem anderen Programm gesperrt: "
                                        "schliessen Sie es und versuchen Sie es erneut.")
                             .arg(QDir::toNativeSeparators(source));
            return false;
        }
    }
    const qint64 total = reader.size();
    if (total < 0)
        return fail(reader.errorText());
    Platform::AtomicWriter writer(target, access);
    if (!writer.open()) {
        if (error)
            *error = writer.errorString();
        return false;
    }
    const int chunk = 1 << 16;
    for (qint64 at = 0; at < total; at += chunk) {
        const QByteArray bytes = reader.read(at, chunk);
        if (reader.result() != SQLITE_OK)
            return fail(reader.errorText());
        if (bytes.isEmpty())
            break;
        if (!writer.write(bytes))
            break; // commit names the failed write
    }
    if (!writer.commit()) {
        if (error)
            *error = writer.errorString();
        return false;
    }
    return true;
}

} // namespace DatabaseFile
