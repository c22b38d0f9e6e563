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
    int lastPosition = -1;
    const bool read = StoredDocuments::forEachDocument(
        db, texts, kinds, [&](const StoredDocuments::StreamedDocument &doc) {
            lastPosition = doc.position;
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
    if (!read && !result.stopped) {
        result.readFailed = true;
        result.unread = numbers.mid(qMax(lastPosition, 0));
    }
    // The saved files are copies of what the database keeps: not synced file by file, but with
    // one sync of the folder's file system at the end.
    // A disk that refuses the sync (an I/O error, a share's quota) may have lost any of them.
    if (folderFd >= 0) {
        if (::syncfs(folderFd) != 0) {
            result.failed += result.written;
            result.written.clear();
        }
        ::close(folderFd);
    }
    return result;
}

QString InvoiceFileSaver::reportText(const Result &result, const QString &folder)
{
    if (result.complete())
        return QStringLiteral("Die PDF-Dateien der Rechnungen sind im Ordner: \n\n") + folder
               + QStringLiteral("\n\nabgelegt.");
    QString text = QStringLiteral("Das Speichern der PDF-Dateien im Ordner \n\n") + folder
                   + QStringLiteral("\n\nist fehlgeschlagen.");
    if (!result.failed.isEmpty())
        text += QStringLiteral("\n\nNicht geschrieben werden konnten: ")
                + result.failed.join(QStringLiteral(", "));
    if (result.readFailed) {
        QStringList numbers;
        for (qint64 n : result.unread)
            numbers << QString::number(n);
        text += QStringLiteral("\n\nDie Datenbank konnte nicht gelesen werden; nicht oder nicht "
                               "vollständig gespeichert sind die Rechnungen Nr. ")
                + numbers.join(QStringLiteral(", "));
    }
    if (!result.written.isEmpty())
        text += QStringLiteral("\n\nGespeichert wurden ") + QString::number(result.written.size())
                + QStringLiteral(" Dateien.");
    return text;
}
