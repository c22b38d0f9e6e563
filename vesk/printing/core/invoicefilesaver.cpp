#include "invoicefilesaver.h"

#include "savefile.h"
#include "storeddocuments.h"

#include <QFile>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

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
            && writeWholeFileAt(folderFd, QFile::encodeName(name), doc.data, doc.size))
            result.written << name;
        else
            result.failed << name;
        return true;
    });
    // The saved files are copies of what the database keeps: not synced file by file, but with
    // one sync of the folder's file system at the end.
    if (folderFd >= 0) {
        ::syncfs(folderFd);
        ::close(folderFd);
    }
    return result;
}
