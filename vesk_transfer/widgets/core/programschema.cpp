/*
 * Holds one process-wide schema folder behind a mutex and hands a copy of it, with the document's
 * text, to SchemaChoice.
 */
#include "programschema.h"

#include "schemachoice.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace P5 {
namespace ProgramSchema {

namespace {

// Read by the validating threads of the lists.
QMutex &folderLock()
{
    static QMutex lock;
    return lock;
}

QString &folderPath()
{
    static QString path;
    return path;
}

} // namespace

void setFolder(const QString &folder)
{
    const QString trimmed = folder.trimmed();
    QMutexLocker locker(&folderLock());
    // Made absolute here, so a later change of the current directory does not move a folder given
    // as a relative path.
    folderPath() = trimmed.isEmpty() ? QString() : QFileInfo(trimmed).absoluteFilePath();
}

QString folder()
{
    QMutexLocker locker(&folderLock());
    return folderPath();
}

QString forDocument(const QString &documentText)
{
    return SchemaChoice::shippedSchema(documentText, folder());
}

} // namespace ProgramSchema
} // namespace P5
