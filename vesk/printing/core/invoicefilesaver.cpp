#include "invoicefilesaver.h"

#include "storeddocuments.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Writes the file under a temporary name beside it and renames it over the target, so a file of
// the final name is always whole. QSaveFile does the same through unnamed temporary files and a
// sync per file, which on ext4 costs a hundred times the copy itself for a series of thousands
// of files (see the benchmark); the saved files are copies of what the database keeps, so one
// sync of the folder's file system after the series (syncFolder) is enough.
bool writeWhole(const QString &path, const QByteArray &bytes)
{
    const QString temp = path + QStringLiteral(".part");
    QFile file(temp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written || std::rename(QFile::encodeName(temp).constData(),
                                QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::syncfs(fd);
    ::close(fd);
}

} // namespace

InvoiceFileSaver::Result InvoiceFileSaver::save(PSQLiteDatabase *db, QList<qint64> numbers,
                                                const QList<int> &kinds, const QString &folder,
                                                const Progress &progress)
{
    Result result;
    std::sort(numbers.begin(), numbers.end());
    const QDir dir(folder);
    // Invoices are read in groups: one pass over r_pdf_vesk per group instead of one per
    // document, while only a group's documents are held in memory at a time.
    const int group = 100;
    QHash<QString, QHash<int, StoredDocuments::Document>> loaded;
    for (int i = 0; i < numbers.size(); ++i) {
        if (i % group == 0) {
            QStringList chunk;
            for (int j = i; j < qMin(i + group, int(numbers.size())); ++j)
                chunk << QString::number(numbers.at(j));
            loaded = StoredDocuments::loadMany(db, chunk, kinds);
        }
        const QString number = QString::number(numbers.at(i));
        const QHash<int, StoredDocuments::Document> docs = loaded.value(number);
        for (int kind : kinds) {
            const StoredDocuments::Document doc = docs.value(kind);
            if (!doc.valid)
                continue;
            const QString label = StoredDocuments::jobTitle(number, kind, doc.pages)
                                  + QStringLiteral(": wird gespeichert ...");
            if (progress && !progress(i + 1, label)) {
                result.stopped = true;
                syncFolder(folder);
                return result;
            }
            const QString name = StoredDocuments::fileName(number, kind, doc.pages);
            if (writeWhole(dir.filePath(name), doc.pdf))
                result.written << name;
            else
                result.failed << name;
        }
    }
    syncFolder(folder);
    return result;
}
