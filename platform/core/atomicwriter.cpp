#include "atomicwriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

// Write-only, sequential: each write goes to the file descriptor at once and is checked to the
// last byte; the first failure is kept for commit().
class AtomicWriterDevice : public QIODevice
{
public:
    explicit AtomicWriterDevice(int fd) : m_fd(fd) {}
    bool isSequential() const override { return true; }
    int failure() const { return m_errno; }
    // Collects the bytes instead of writing them (a file replaced in place).
    void keepInMemory() { m_inMemory = true; }
    const QByteArray &kept() const { return m_kept; }
    // The file's content before it is replaced in place, put back when the replacing fails.
    QByteArray before;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (m_errno != 0)
            return -1;
        if (m_inMemory) {
            m_kept.append(data, int(size));
            return size;
        }
        qint64 left = size;
        while (left > 0) {
            const ssize_t n = ::write(m_fd, data, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_errno = n < 0 ? errno : ENOSPC;
                setErrorString(QString::fromLocal8Bit(std::strerror(m_errno)));
                return -1;
            }
            data += n;
            left -= n;
        }
        return size;
    }

private:
    int m_fd;
    int m_errno = 0;
    bool m_inMemory = false;
    QByteArray m_kept;
};

namespace {

QString reasonText(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("Der Datenträger ist voll");
    case EDQUOT:
        return QStringLiteral("Der zugeteilte Speicherplatz ist aufgebraucht");
    case EFBIG:
        return QStringLiteral("Die Datei wäre grösser als erlaubt");
    case EACCES:
    case EPERM:
        return QStringLiteral("Keine Schreibberechtigung");
    case EROFS:
        return QStringLiteral("Der Datenträger ist schreibgeschützt");
    case EIO:
        return QStringLiteral("Ein- oder Ausgabefehler des Datenträgers");
    case ENOENT:
        return QStringLiteral("Der Ordner existiert nicht");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

bool closeChecked(int fd)
{
    // close() may report a deferred write error (quota on a network share); EINTR leaves the
    // descriptor closed on Linux.
    return ::close(fd) == 0 || errno == EINTR;
}

QString errorText(const QString &path, const QString &reason)
{
    return QStringLiteral("Die Datei %1 konnte nicht geschrieben werden: %2. "
                          "Die bisherige Datei bleibt unverändert.")
        .arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

QString writeErrorText(const QString &path, int error)
{
    return errorText(path, reasonText(error));
}

namespace {

int syncFolderNow(int fd)
{
    return ::fsync(fd) == 0 ? 0 : errno;
}

FolderSync g_folderSync = &syncFolderNow;

} // namespace

FolderSync setFolderSync(FolderSync sync)
{
    const FolderSync before = g_folderSync;
    g_folderSync = sync ? sync : &syncFolderNow;
    return before;
}

QString AtomicWriter::targetOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

AtomicWriter::AtomicWriter(const QString &path, Access access)
    : m_path(path), m_target(targetOf(path)), m_access(access)
{
}

AtomicWriter::~AtomicWriter()
{
    cancel();
    delete m_device;
}

bool AtomicWriter::fail(const QString &reason)
{
    m_error = errorText(m_target, reason);
    cancel();
    return false;
}

bool AtomicWriter::failErrno(int error)
{
    return fail(reasonText(error));
}

bool AtomicWriter::open()
{
    cancel();
    delete m_device;
    m_device = nullptr;
    m_error.clear();
    if (m_target.isEmpty())
        return fail(QStringLiteral("Kein Dateiname"));
    const QByteArray target = QFile::encodeName(m_target);
    struct stat st;
    const bool exists = ::stat(target.constData(), &st) == 0;
    if (exists) {
        if (!S_ISREG(st.st_mode))
            return fail(QStringLiteral("Unter diesem Namen steht ein Ordner oder keine gewöhnliche Datei"));
        // A write-protected file is left alone: the rename would replace it anyway (and root
        // passes every access check).
        if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) || ::access(target.constData(), W_OK) != 0)
            return fail(QStringLiteral("Die Datei ist schreibgeschützt"));
    }
    const mode_t mode = m_access == Access::Shared ? 0666 : 0600;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray temp =
            target + '.' + QByteArray::number(QRandomGenerator::global()->generate() % 0xFFFFFF, 36);
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            // A secret file this process may write, in a folder it may not: replaced in place.
            if ((errno == EACCES || errno == EPERM) && exists && m_access == Access::Secret)
                return openInPlace(target);
            return failErrno(errno);
        }
        m_fd = fd;
        m_temp = temp;
        break;
    }
    if (m_fd < 0)
        return failErrno(EEXIST);
    // Owner-only files are made so explicitly: the temporary file of a folder with a default ACL
    // would otherwise take the group's rights from it.
    const mode_t wanted = m_access != Access::Shared ? mode_t(0600) : exists ? st.st_mode & 07777 : 0;
    if (wanted != 0 && ::fchmod(m_fd, wanted) != 0)
        return failErrno(errno);
    m_device = new AtomicWriterDevice(m_fd);
    m_device->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return true;
}

bool AtomicWriter::isOpen() const
{
    return m_fd >= 0;
}

QIODevice &AtomicWriter::device()
{
    if (!m_device) {
        // Not open: a closed device that refuses every write, so commit() fails.
        m_device = new AtomicWriterDevice(-1);
    }
    return *m_device;
}

bool AtomicWriter::write(const QByteArray &bytes)
{
    return write(bytes.constData(), bytes.size());
}

bool AtomicWriter::write(const char *data, qint64 size)
{
    if (m_fd < 0)
        return false;
    if (size == 0 || m_device->write(data, size) == size)
        return true;
    // The content is lost: the temporary file goes now, and commit() fails with the reason.
    return failErrno(m_device->failure() != 0 ? m_device->failure() : EIO);
}

bool AtomicWriter::openInPlace(const QByteArray &target)
{
    // Read first: a replacing that fails half-way puts the old content back.
    const int fd = ::open(target.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return failErrno(errno);
    QByteArray before;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, before.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return fail(QStringLiteral("Die bisherige Datei kann nicht gelesen werden (%1)")
                            .arg(reasonText(error)));
        }
        if (n == 0)
            break;
        before.append(chunk, int(n));
    }
    m_fd = fd;
    m_inPlace = true;
    // Ours unless someone else's; then its owner may read it anyway.
    static_cast<void>(::fchmod(m_fd, 0600));
    m_device = new AtomicWriterDevice(m_fd);
    m_device->before = before;
    m_device->keepInMemory();
    m_device->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return true;
}

namespace {

// Writes bytes over the file from its start and cuts it to length; 0 or the error. *done tells
// how far the file was overwritten.
int overwrite(int fd, const QByteArray &bytes, qint64 length, qint64 *done)
{
    *done = 0;
    while (*done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + *done, size_t(bytes.size() - *done), *done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        *done += n;
    }
    if (::ftruncate(fd, length) != 0 || ::fsync(fd) != 0)
        return errno;
    return 0;
}

} // namespace

bool AtomicWriter::commitInPlace()
{
    // The room is taken before the first byte is overwritten: a full disk fails here with the
    // old content whole.
    const QByteArray &bytes = m_device->kept();
    if (!bytes.isEmpty()) {
        const int error = ::posix_fallocate(m_fd, 0, bytes.size());
        if (error != 0 && error != EOPNOTSUPP && error != EINVAL) {
            (void)::ftruncate(m_fd, m_device->before.size()); // room taken beyond the old end
            return failErrno(error);
        }
    }
    qint64 done = 0;
    if (const int error = overwrite(m_fd, bytes, bytes.size(), &done)) {
        // The part overwritten gets the old content back, and the file its old length. Where
        // that fails too, the file is incomplete, and the message says so and where the old
        // content is.
        const QByteArray &before = m_device->before;
        // (Failed at the cut or the sync: the file may be cut already, so all of it goes back.)
        const qint64 touched = done == bytes.size() ? before.size() : qMin<qint64>(done, before.size());
        qint64 back = 0;
        if (overwrite(m_fd, before.left(int(touched)), before.size(), &back) == 0)
            return failErrno(error);
        const QString rescue = QDir(QDir::tempPath()).filePath(
            QFileInfo(m_target).fileName() + QStringLiteral(".bisher-")
            + QString::number(QRandomGenerator::global()->generate() % 0xFFFFFF, 36));
        AtomicWriter copy(rescue);
        const bool kept = copy.open() && copy.write(m_device->before) && copy.commit();
        cancel();
        m_error = QStringLiteral("Die Datei %1 konnte nicht geschrieben werden: %2. Sie ist nun "
                                 "unvollständig, ihr bisheriger Inhalt konnte nicht "
                                 "zurückgeschrieben werden. ")
                      .arg(QDir::toNativeSeparators(m_target), reasonText(error))
                  + (kept ? QStringLiteral("Der bisherige Inhalt ist gesichert in %1.")
                                .arg(QDir::toNativeSeparators(rescue))
                          : QStringLiteral("Auch eine Sicherung des bisherigen Inhalts ist nicht "
                                           "gelungen."));
        return false;
    }
    const int fd = m_fd;
    m_fd = -1;
    m_inPlace = false;
    if (!closeChecked(fd))
        return failErrno(errno);
    m_device->close();
    return true;
}

bool AtomicWriter::commit()
{
    if (m_fd < 0) {
        if (m_error.isEmpty())
            m_error = writeErrorText(m_target, EBADF);
        return false;
    }
    if (m_device->failure() != 0)
        return failErrno(m_device->failure());
    if (m_inPlace)
        return commitInPlace();
    if (::fsync(m_fd) != 0)
        return failErrno(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (!closeChecked(fd)) {
        const int error = errno;
        m_fd = -2; // closed: cancel() only removes the temporary file
        return failErrno(error);
    }
    const QByteArray target = QFile::encodeName(m_target);
    // A second name for the file replaced, so that a rename the folder cannot keep is taken back:
    // the old file stays under its name, as a failed write says. Where the file system makes no
    // second name, the rename is not taken back and the message says what the file holds.
    QByteArray previous;
    bool existed = false;
    {
        struct stat st;
        existed = ::lstat(target.constData(), &st) == 0;
        for (int attempt = 0; existed && previous.isEmpty() && attempt < 100; ++attempt) {
            const QByteArray name = target + '.'
                                    + QByteArray::number(QRandomGenerator::global()->generate() % 0xFFFFFF, 36)
                                    + ".bisher";
            if (::link(target.constData(), name.constData()) == 0)
                previous = name;
            else if (errno != EEXIST)
                break;
        }
    }
    if (::rename(m_temp.constData(), target.constData()) != 0) {
        const int error = errno;
        if (!previous.isEmpty())
            ::unlink(previous.constData());
        m_fd = -2;
        return failErrno(error);
    }
    m_temp.clear();
    m_device->close();
    // The rename is on the disk only once the folder is synced; a file system that cannot sync a
    // folder says EINVAL.
    const QByteArray folder = QFile::encodeName(QFileInfo(m_target).absolutePath());
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int error = 0;
    if (dirFd >= 0) {
        error = g_folderSync(dirFd);
        ::close(dirFd);
    }
    if (error == 0 || error == EINVAL) {
        if (!previous.isEmpty())
            ::unlink(previous.constData());
        return true;
    }
    // The new content is not sure to stay after a crash: the old file takes its name back (a new
    // file goes), so that the file is as before, and the write failed.
    const QString reason = QStringLiteral("ihr Ordner liess sich nicht auf den Datenträger schreiben (%1)")
                               .arg(reasonText(error));
    if (existed && !previous.isEmpty() && ::rename(previous.constData(), target.constData()) == 0) {
        m_error = errorText(m_target, reason);
        return false;
    }
    if (!existed && ::unlink(target.constData()) == 0) {
        m_error = QStringLiteral("Die Datei %1 konnte nicht geschrieben werden: %2. Sie wurde "
                                 "nicht angelegt.")
                      .arg(QDir::toNativeSeparators(m_target), reason);
        return false;
    }
    if (!previous.isEmpty())
        ::unlink(previous.constData());
    // Neither: the file of the name holds the new content now, only whether it stays so after a
    // crash is not sure. Saying the old file stays would be false.
    m_error = QStringLiteral("Die Datei %1 enthält nun den neuen Inhalt, doch ihr Ordner liess "
                             "sich nicht auf den Datenträger schreiben: %2. Nach einem Absturz "
                             "oder Stromausfall kann sie wieder den bisherigen Inhalt haben.")
                  .arg(QDir::toNativeSeparators(m_target), reasonText(error));
    return false;
}

void AtomicWriter::cancel()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_inPlace = false;
    if (!m_temp.isEmpty())
        ::unlink(m_temp.constData());
    m_temp.clear();
    // The device stays until the writer goes: a stream on it may outlive the commit or cancel.
    if (m_device)
        m_device->close();
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error,
                         AtomicWriter::Access access)
{
    AtomicWriter writer(path, access);
    if (writer.open() && writer.write(bytes) && writer.commit())
        return true;
    if (error)
        *error = writer.errorString();
    return false;
}

namespace {

bool readWhole(const QString &path, QByteArray *bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    return file.error() == QFile::NoError;
}

// The path with its folder's links resolved (the canonical folder plus the name) and a link in
// the name's place followed; the absolute path when the folder does not exist.
QString resolvedPath(const QString &path)
{
    QFileInfo info(path);
    if (info.isSymLink()) {
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty())
            return canonical;
        info = QFileInfo(info.symLinkTarget()); // a link to nowhere: the file it would make
    }
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
}

// Whether two paths name one file: the same resolved path, or (both there) the same file of the
// same device, as two hard links are.
bool sameFile(const QString &a, const QString &b)
{
    if (resolvedPath(a) == resolvedPath(b))
        return true;
    struct stat sa, sb;
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool copyChecked(const QString &from, const QString &to, QString *error, bool *created)
{
    QByteArray content;
    if (!readWhole(from, &content)) {
        if (error)
            *error = QStringLiteral("Die Datei %1 konnte nicht gelesen werden.")
                         .arg(QDir::toNativeSeparators(from));
        return false;
    }
    *created = !QFileInfo::exists(to);
    if (!writeFileAtomically(to, content, error))
        return false;
    QByteArray back;
    if (!readWhole(to, &back) || back != content) {
        if (*created)
            QFile::remove(to);
        if (error)
            *error = QStringLiteral("Die Kopie %1 stimmt nicht mit %2 überein; "
                                    "die Datei bleibt am alten Ort.")
                         .arg(QDir::toNativeSeparators(to), QDir::toNativeSeparators(from));
        return false;
    }
    return true;
}

} // namespace

bool copyFileVerified(const QString &from, const QString &to, QString *error)
{
    bool created = false;
    return copyChecked(from, to, error, &created);
}

bool moveFileVerified(const QString &from, const QString &to, QString *error)
{
    // A move onto itself (the target folder a link to the source's, or the target a link to the
    // source) would write the file over itself and then remove it: refused, the file stays.
    if (sameFile(from, to)) {
        if (error)
            *error = QStringLiteral("Die Datei %1 und das Ziel %2 sind dieselbe Datei (über eine "
                                    "Verknüpfung); sie wird nicht verschoben und bleibt, wo sie ist.")
                         .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to));
        return false;
    }
    bool created = false;
    if (!copyChecked(from, to, error, &created))
        return false;
    if (!QFile::remove(from)) {
        if (error)
            *error = QStringLiteral("Die Datei %1 liegt nun auch in %2, liess sich aber am alten "
                                    "Ort nicht entfernen.")
                         .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to));
        return false;
    }
    return true;
}

bool renameOwnerOnly(const QString &from, const QString &to)
{
    if (from.isEmpty() || to.isEmpty() || QFileInfo::exists(to) || QFileInfo(to).isSymLink())
        return false;
    // Before the rename, so that the file is never readable under its new name; one of another
    // owner stays as that owner keeps it.
    static_cast<void>(::chmod(QFile::encodeName(from).constData(), 0600));
    return QFile::rename(from, to);
}

QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return QByteArrayLiteral("<missing>");
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<unreadable>");
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace Platform
