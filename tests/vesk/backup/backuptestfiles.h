// Files and folder trees of the container and backup tests.
#pragma once

#include "cryptfile.h"
#include "testsupport.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

namespace BackupTestFiles {

// Relative path -> content of everything below a folder, hidden files too: "<dir>" for folders,
// "<x>" appended for executable files.
inline QMap<QString, QByteArray> tree(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QByteArray value
            = it.fileInfo().isDir() ? QByteArray("<dir>") : TestSupport::readFile(path);
        if (!it.fileInfo().isDir() && it.fileInfo().isExecutable())
            value += "<x>";
        files.insert(QDir(folder).relativeFilePath(path), value);
    }
    return files;
}

// Runs one of the independent container tools written from the layout alone (Python):
// container_reader.py or container_writer.py, with the key padding after the password.
inline TestSupport::RunResult runContainerTool(const char *script, const QString &kind,
                                               const QString &from, const QString &password,
                                               const QString &to, const QStringList &options)
{
    return TestSupport::runProgram(
        QStringLiteral("python3"),
        QStringList{TestSupport::sourceDir() + QStringLiteral("/tests/vesk/backup/core/")
                        + QLatin1String(script),
                    kind, from, password, QString::fromLatin1(keyPaddingConstant), to}
            + options);
}

// The independent reader: a "folder" or "file" container with its password into `out`.
inline TestSupport::RunResult readWithPython(const QString &kind, const QString &container,
                                             const QString &password, const QString &out,
                                             const QStringList &options = {})
{
    return runContainerTool("container_reader.py", kind, container, password, out, options);
}

// The independent writer: a "folder" or "file" container of `source` at `container`.
inline TestSupport::RunResult writeWithPython(const QString &kind, const QString &source,
                                              const QString &password, const QString &container,
                                              const QStringList &options = {})
{
    return runContainerTool("container_writer.py", kind, source, password, container, options);
}

} // namespace BackupTestFiles
