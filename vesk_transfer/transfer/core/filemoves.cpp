#include "filemoves.h"

#include "sendplan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace P5 {
namespace FileMoves {

bool isSafeDocumentId(const QString &id)
{
    if (id.isEmpty() || id.size() > 64 || id.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : id) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
                        || u == '-' || u == '_' || u == '.';
        if (!ok)
            return false;
    }
    return true;
}

bool copyVerified(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    in.close();
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit())
        return false;
    QFile check(target);
    if (!check.open(QIODevice::ReadOnly))
        return false;
    return check.readAll() == bytes;
}

QString moveAccepted(const QString &path, const QString &id, const QString &transmittedDir,
                     const QStringList &sentPaths)
{
    const QString source = path.trimmed();
    if (source.isEmpty() || !sentPaths.contains(source) || !isSafeDocumentId(id))
        return QString();
    if (!QFileInfo(source).isFile())
        return QString();
    const QString base = Sending::baseName(source);
    if (base.isEmpty())
        return QString();
    const QString target = QDir(transmittedDir).absoluteFilePath(base + QLatin1Char('_') + id + QStringLiteral(".xml"));
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(source).absoluteFilePath())
        return QString();
    if (!copyVerified(source, target))
        return QString();
    if (!QFile::remove(source))
        return QString();
    return target;
}

bool moveToArchive(const QString &path, const QString &archiveDir)
{
    const QFileInfo info(path);
    if (!info.isFile() || !QDir(archiveDir).exists())
        return false;
    const QString target = QDir(archiveDir).absoluteFilePath(info.fileName());
    if (QFileInfo(target).absoluteFilePath() == info.absoluteFilePath())
        return false;
    if (!copyVerified(path, target))
        return false;
    return QFile::remove(path);
}

} // namespace FileMoves
} // namespace P5
