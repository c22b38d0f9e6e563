#include "invoicefilesaver.h"

#include "storeddocuments.h"

#include <QFile>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, const char *data, int size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= int(n);
    }
    return true;
}

// Writes the file under a temporary name beside it and renames it over the target, so a file of
// the final name is always whole: a failed write (disk full, the program ending) leaves the
// earlier file or none. The data is not synced file by file: the saved files are copies of what
// the database keeps, and the series ends with one sync of the folder's file system (syncfs)
// before anyone is told that the files are there.
bool writeWhole(int folderFd, const QByteArray &name, const char *data, int size)
{
    const QByteArray temp = name + ".part";
    const int fd = ::openat(folderFd, temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, data, size);
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::renameat(folderFd, temp.constData(), folderFd, name.constData()) != 0) {
        ::unlinkat(folderFd, temp.constData(), 0);
        return false;
    }
    return true;
}

} // namespace

InvoiceFileSaver::Result InvoiceFileSaver::save(PSQLiteDatabase *db, QList<qint64> numbers,
                                                const QList<int> &kinds, const QString &folder,
                                                const Progress &progress)
{
    Result result;
    std::sort(numbers.begin(), numbers.end());
    QStringList texts;
    texts.reserve(numbers.size());
    for (qint64 n : numbers)
        texts << QString::number(n);
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // One document at a time: read, decoded into a reused buffer, written.
    StoredDocuments::forEachDocument(db, texts, kinds, [&](const StoredDocuments::StreamedDocument &doc) {
        if (progress) {
            const QString label = StoredDocuments::jobTitle(doc.number, doc.kind, doc.pages)
                                  + QStringLiteral(": wird gespeichert ...");
            if (!progress(doc.position + 1, label)) {
                result.stopped = true;
                return false;
            }
        }
        const QString name = StoredDocuments::fileName(doc.number, doc.kind, doc.pages);
        if (folderFd >= 0 && !doc.corrupt
            && writeWhole(folderFd, QFile::encodeName(name), doc.data, doc.size))
            result.written << name;
        else
            result.failed << name;
        return true;
    });
    if (folderFd >= 0) {
        ::syncfs(folderFd);
        ::close(folderFd);
    }
    return result;
}
