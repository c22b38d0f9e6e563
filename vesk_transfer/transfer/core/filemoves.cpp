#include "filemoves.h"

#include "atomicwriter.h"
#include "sendplan.h"
#include "sentrecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace P5 {
namespace FileMoves {

bool isSafeDocumentId(const QString &id)
{
    return SentRecord::isSafeDocumentId(id);
}

QString documentIdForName(const QString &id)
{
    return SentRecord::documentIdForName(id);
}

bool copyVerified(const QString &source, const QString &target)
{
    return Platform::copyFileVerified(source, target);
}

bool writeVerified(const QByteArray &bytes, const QString &target)
{
    if (!Platform::writeFileAtomically(target, bytes))
        return false;
    QFile check(target);
    if (!check.open(QIODevice::ReadOnly))
        return false;
    return check.readAll() == bytes;
}

namespace {

bool removeNow(const QString &path)
{
    return QFile::remove(path);
}

} // namespace

bool (*removeSentSource)(const QString &path) = removeNow;

SentSnapshot::SentSnapshot(const QString &programFolder, const QString &recordFile)
    : m_recordFile(recordFile)
    , m_sent(recordFile, programFolder)
{
}

SentSnapshot::~SentSnapshot() = default;

bool SentSnapshot::sentBefore(const QString &path, bool *recordOk)
{
    *recordOk = true;
    QFile source(path.trimmed());
    const bool readable = source.open(QIODevice::ReadOnly);
    const QByteArray bytes = readable ? source.readAll() : QByteArray();
    if (!m_recordFile.isEmpty()) {
        if (!m_record)
            m_record.reset(new SentRecord::Store(m_recordFile, true));
        const bool recorded = m_record->contains(SentRecord::digestOf(bytes), recordOk);
        if (!*recordOk)
            return false;
        if (recorded && readable)
            return true;
    }
    // The copies of its invoice that hold this database's: another database's of the same number
    // tells nothing of this file.
    return readable
           && SentRecord::isAmongSentCopies(m_sent.copies(SentRecord::invoiceNumberNamed(path.trimmed())),
                                            path.trimmed(), bytes);
}

bool SentSnapshot::resentOriginal(const QString &path, bool *recordOk)
{
    *recordOk = m_sent.read();
    return *recordOk && m_sent.isResentOriginal(path.trimmed());
}

bool sentBefore(const QString &path, const QString &programFolder, const QString &recordFile, bool *recordOk)
{
    return SentSnapshot(programFolder, recordFile).sentBefore(path, recordOk);
}

bool resentOriginal(const QString &path, const QString &programFolder, const QString &recordFile, bool *recordOk)
{
    return SentSnapshot(programFolder, recordFile).resentOriginal(path, recordOk);
}

QString moveAccepted(const QString &path, const QString &id, const QString &transmittedDir,
                     const QHash<QString, QByteArray> &sentFiles, bool *sourceLeft, const QString &recordFile,
                     bool *notRecorded, bool *replaced)
{
    if (sourceLeft)
        *sourceLeft = false;
    if (notRecorded)
        *notRecorded = false;
    if (replaced)
        *replaced = false;
    const QString source = path.trimmed();
    const auto handed = sentFiles.constFind(source);
    if (source.isEmpty() || handed == sentFiles.constEnd())
        return QString();
    const QString base = Sending::baseName(source);
    if (base.isEmpty())
        return QString();
    QString target = QDir(transmittedDir).absoluteFilePath(base + QLatin1Char('_') + documentIdForName(id)
                                                           + QStringLiteral(".xml"));
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(source).absoluteFilePath())
        return QString();
    // What was sent are the bytes handed to the client; the file may have been replaced by a new
    // version since (a second creation run), which is then not sent yet and stays where it is.
    QByteArray bytes = handed.value();
    bool changed = false;
    bool gone = false;
    {
        QFile now(source);
        if (now.open(QIODevice::ReadOnly)) {
            const QByteArray current = now.readAll();
            if (bytes.isNull())
                bytes = current;
            else
                changed = current != bytes;
        } else {
            if (bytes.isNull())
                return QString();
            gone = !QFileInfo::exists(source);
            changed = !gone;
        }
    }
    // The client has accepted the file: it is sent, whatever becomes of the copy. Recorded first,
    // so that a copy that fails (a full disk) never hands the file to the client a second time.
    bool recorded = true;
    if (!recordFile.isEmpty()) {
        SentRecord::Store record(recordFile);
        recorded = record.add({SentRecord::digestOf(bytes), QFileInfo(source).fileName(), id});
        if (!recorded && notRecorded)
            *notRecorded = true;
    }
    // Without room for a copy the file itself is moved there (a rename needs none).
    bool renamed = false;
    QString placedAt; // another name where an earlier acceptance keeps this one
    if (!SentRecord::placeSentFile(source, bytes, target, &renamed, &placedAt))
        return QString();
    target = placedAt;
    if (renamed)
        return target;
    // Not on record: the verified copy records the file as sent, and the source stays beside it.
    if (!recorded) {
        if (sourceLeft)
            *sourceLeft = !gone;
        if (replaced)
            *replaced = changed;
        return target;
    }
    if (changed) {
        if (replaced)
            *replaced = true;
        return target;
    }
    if (!gone && !removeSentSource(source) && sourceLeft)
        *sourceLeft = true;
    return target;
}

bool moveToArchive(const QString &path, const QString &archiveDir)
{
    const QFileInfo info(path);
    if (!info.isFile() || !QDir(archiveDir).exists())
        return false;
    const QString target = QDir(archiveDir).absoluteFilePath(info.fileName());
    if (QFileInfo(target).absoluteFilePath() == info.absoluteFilePath())
        return false;
    return Platform::moveFileVerified(path, target);
}

} // namespace FileMoves
} // namespace P5
