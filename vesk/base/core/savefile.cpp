// Whole-file writes through QSaveFile.
#include "savefile.h"

#include "secretfile.h"

#include <QFileInfo>
#include <QSaveFile>

bool mayReplaceFile(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return true;
    const QFile::Permissions anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return info.isFile() && info.isWritable() && (info.permissions() & anyWrite);
}

bool writeWholeFile(const QString &fileName, const QByteArray &content)
{
    if (!mayReplaceFile(fileName))
        return false;
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(content);
    return f.commit();
}

bool writeSecretFile(const QString &fileName, const QByteArray &content)
{
    if (!mayReplaceFile(fileName))
        return false;
    QSaveFile f(fileName);
    if (!Platform::openSecretFile(f))
        return false;
    f.write(content);
    return f.commit();
}
