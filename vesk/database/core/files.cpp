#include "files.h"

#include "processtable.h"
#include "programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

QStringList listFiles(const QString &folder, const QString &ending)
{
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return {};
    const QFileInfoList infos
        = dir.entryInfoList(QDir::Files | QDir::Readable | QDir::NoSymLinks, QDir::Unsorted);
    // Plain code-point order, independent of the locale; each name is taken once, not at every
    // comparison.
    QVector<std::pair<QString, QString>> named; // file name, path
    named.reserve(infos.size());
    for (const QFileInfo &info : infos) {
        QString path = info.absoluteFilePath();
        if (ending.isEmpty() || path.endsWith(ending, Qt::CaseSensitive))
            named.append({info.fileName(), std::move(path)});
    }
    std::sort(named.begin(), named.end(),
              [](const std::pair<QString, QString> &a, const std::pair<QString, QString> &b) {
                  return QString::compare(a.first, b.first, Qt::CaseSensitive) < 0;
              });
    QStringList paths;
    paths.reserve(named.size());
    for (auto &n : named)
        paths << std::move(n.second);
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
    // The program folder holds the user's files too ("Template.docx", "Temp-Brief.doc"): only the
    // program's own temporary files go, by their exact names.
    static const QRegularExpression own(
        QStringLiteral("^(temp000_\\.(doc|htm|xls)|temp_list\\.htm|temp(-[0-9]+)?\\.pdf)$"));
    const QDir dir(programFolder());
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (own.match(name).hasMatch())
            QFile::remove(dir.filePath(name));
    }
}

bool killProcessByName(const QString &exeName)
{
    return Platform::ProcessTable::instance().killProcessByName(exeName);
}
