#include "files.h"

#include "processtable.h"
#include "programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

QStringList listFiles(const QString &folder, const QString &ending)
{
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return {};
    QFileInfoList infos
        = dir.entryInfoList(QDir::Files | QDir::Readable | QDir::NoSymLinks, QDir::Unsorted);
    // Plain code-point order, independent of the locale.
    std::sort(infos.begin(), infos.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return QString::compare(a.fileName(), b.fileName(), Qt::CaseSensitive) < 0;
    });
    QStringList paths;
    for (const QFileInfo &info : qAsConst(infos)) {
        const QString path = info.absoluteFilePath();
        if (ending.isEmpty() || path.endsWith(ending, Qt::CaseSensitive))
            paths << path;
    }
    return paths;
}

void removeTempFiles(const QString &folder)
{
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('/');
    QDir dir(path);
    // Windows matched these wildcards without regard to case; QDir's name filters do the same.
    const QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::System;
    for (const char *pattern : {"temp*", "*.tmp"}) {
        const QStringList names
            = dir.entryList({QString::fromLatin1(pattern)}, filters, QDir::Name);
        for (const QString &name : names)
            QFile::remove(path + name);
    }
}

void removeTempFilesInAppFolder()
{
    QDir::setCurrent(programFolder());
    removeTempFiles(programFolder());
}

bool killProcessByName(const QString &exeName)
{
    return Platform::ProcessTable::instance().killProcessByName(exeName);
}
