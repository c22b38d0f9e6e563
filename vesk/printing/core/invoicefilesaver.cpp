#include "invoicefilesaver.h"

#include "savefile.h"
#include "storeddocuments.h"

#include <QFile>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Syncs the folder's file system on a thread of its own while the next documents are decoded and
// written, each time some megabytes have been written since the last sync began: the disk writes
// back what is done while the processor works, and the sync at the end waits only for the rest.
class EarlySync
{
public:
    explicit EarlySync(int folderFd)
        : m_fd(folderFd)
    {
        if (m_fd >= 0)
            m_thread = std::thread([this] { run(); });
    }
    ~EarlySync() { finish(); }

    void written(qint64 bytes)
    {
        if (m_fd < 0)
            return;
        m_pending += bytes;
        if (m_pending < kStep)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_asked)
            return; // a sync runs or waits: it takes these too
        m_pending = 0;
        m_asked = true;
        m_wake.notify_one();
    }

    // Ends the thread; false when one of its syncs failed.
    bool finish()
    {
        if (m_thread.joinable()) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_done = true;
            }
            m_wake.notify_one();
            m_thread.join();
        }
        return !m_failed;
    }

private:
    static constexpr qint64 kStep = 8 * 1024 * 1024;
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_asked || m_done; });
            if (m_done)
                return;
            lock.unlock();
            const bool ok = ::syncfs(m_fd) == 0;
            lock.lock();
            m_failed = m_failed || !ok;
            m_asked = false;
        }
    }
    const int m_fd;
    qint64 m_pending = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_asked = false, m_done = false, m_failed = false;
    std::thread m_thread;
};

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
    EarlySync early(folderFd);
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
                && writeWholeFileAt(folderFd, QFile::encodeName(name), doc.data, doc.size)) {
                result.written << name;
                early.written(doc.size);
            } else {
                result.failed << name;
            }
            return true;
        });
    if (!read && !result.stopped) {
        result.readFailed = true;
        result.unread = numbers.mid(qMax(lastPosition, 0));
    }
    // The saved files are copies of what the database keeps: not synced file by file, but by
    // syncs of the folder's file system, on the way and once more at the end.
    // A disk that refuses a sync (an I/O error, a share's quota) may have lost any of them.
    if (folderFd >= 0) {
        const bool earlyFailed = !early.finish();
        if (earlyFailed || ::syncfs(folderFd) != 0) {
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
