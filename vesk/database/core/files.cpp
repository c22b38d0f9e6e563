#include "files.h"

#include "processtable.h"
#include "programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QStringList listFiles(const QString &folder, const QString &ending)
{
    if (folder.isEmpty())
        return {};
    // Read straight from the folder: its entries say which are regular files, so only the
    // readability of each costs a call (a listing through QDir looked at every file three times).
    QString base = QDir(folder).absolutePath();
    DIR *dir = ::opendir(QFile::encodeName(base).constData());
    if (!dir)
        return {};
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const int fd = ::dirfd(dir);
    // Plain code-point order, independent of the locale; each name is taken once, not at every
    // comparison.
    QVector<std::pair<QString, QString>> named; // file name, path
    while (const dirent *entry = ::readdir(dir)) {
        // Hidden files (and "." and "..") are not listed.
        if (entry->d_name[0] == '.')
            continue;
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            regular = ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
                      && S_ISREG(st.st_mode);
        }
        if (!regular || ::faccessat(fd, entry->d_name, R_OK, 0) != 0)
            continue;
        QString name = QFile::decodeName(entry->d_name);
        QString path = base + name;
        if (ending.isEmpty() || path.endsWith(ending, Qt::CaseSensitive))
            named.append({std::move(name), std::move(path)});
    }
    ::closedir(dir);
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
