// The file container: writer, reader and password check.
#include "filecontainer.h"

#include "aes.h"
#include "backuprules.h"
#include "databasesnapshot.h"

#include <QFile>
#include <QFileInfo>

namespace Container {

// Encrypts a single file into a container and decrypts it again. The writer puts down this marker,
// a check value of the key text, the source's file name, the payload length and the encrypted
// bytes; the reader takes them up in the same order, so a change to the layout must be made on
// both sides. Decryption and the password check share openContainer() for the start of it. An
// empty text means success, any other is the message for the user, and a cancelled job also gives
// an empty text.
const char FileMarker[] = "_FILE_ENCRYPTED_";

namespace {

QString fileMarkerMismatch()
{
    return QStringLiteral("Die Datei ist nicht verschlüsselt!");
}

// File names longer than any file system allows are no names.
constexpr int FileNameLimit = 4096;

} // namespace

QString encryptFileContainer(const Job &job, const QByteArray &keyText, int keyLength,
                             const QString &source, const QString &target, const QString &text)
{
    const QFileInfo info(source);
    if (!info.isFile())
        return textNoFile();
    // Links are resolved on both sides, so a target that is the source under another path is
    // refused before commit() could replace it.
    if (QFileInfo(target).exists()
        && info.canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return textCannotWrite(target);
    if (!expandKey(job, keyText, keyLength, true))
        return textWrongKeyLength();
    // A database that another connection may be committing to is read from a snapshot taken
    // through SQLite under one read transaction, as the backups take it: its bytes read one
    // after the other would mix pages from before and after a commit.
    DatabaseSnapshot snapshot;
    // Not opened yet: when a snapshot is taken, the database is never opened here with plain file
    // calls, whose close would end this process's locks on it.
    QFile plain(source);
    QFile *reading = &plain;
    if (DatabaseSnapshot::isDatabase(QFile::encodeName(source))) {
        switch (snapshot.take(job, QFile::encodeName(source))) {
        case DatabaseSnapshot::Outcome::Taken:
            // Points into the snapshot, which therefore has to live until the payload is written.
            reading = &snapshot.file();
            break;
        case DatabaseSnapshot::Outcome::NotADatabase:
            break;
        case DatabaseSnapshot::Outcome::Cancelled:
            // The same answer as success; the caller has to ask job.cancelled() to tell them
            // apart.
            return QString();
        case DatabaseSnapshot::Outcome::Damaged:
            // Found damaged here as by a backup: marked, so that nothing writes into it.
            Backup::markDamaged(source);
            return snapshot.error().isEmpty() ? textCannotRead() + QStringLiteral(":\n") + source
                                              : snapshot.error();
        case DatabaseSnapshot::Outcome::Failed:
            return snapshot.error().isEmpty() ? textCannotRead() + QStringLiteral(":\n") + source
                                              : snapshot.error();
        }
    }
    if (reading == &plain && !plain.open(QIODevice::ReadOnly))
        return textCannotRead() + QStringLiteral(":\n") + source;
    QFile &in = *reading;
    AtomicFile out(target);
    if (!out.open())
        return textCannotWrite(target);
    ElementWriter w(out.device());
    w.writeZeroText(FileMarker);
    w.writeZeroText(checkValue(keyText));
    const qint64 size = in.size();
    if (job.progress)
        job.progress->begin(text.isEmpty() ? QStringLiteral("Die Datei ") + source
                                                 + QStringLiteral(" wird verschlüsselt ...")
                                           : text,
                            size);
    if (job.progress)
        job.progress->setText(QStringLiteral("Die Datei ") + info.fileName()
                              + QStringLiteral(" wird verschlüsselt ..."));
    // The source's own name, also when the bytes come from a snapshot with a temporary name.
    w.writeCountedText(QFile::encodeName(info.fileName()));
    // The payload is 16 bytes longer than the source. A source of 2147483631 bytes gives
    // 2147483647 and still fits the int; one byte more, and -1 is written first to announce a
    // 64-bit length.
    if (size + 16 > 0x7fffffff) {
        w.writeInt(-1);
        w.writeInt64(size + 16);
    } else {
        w.writeInt(qint32(size + 16));
    }
    bool ok = w.ok() && encryptPayload(job, in, size, out.device());
    if (job.progress)
        job.progress->end();
    // Asked before ok and before commit(): a cancel is not reported as a read or write error, and
    // no half container is committed.
    if (job.cancelled())
        return QString();
    if (!ok) {
        // A source that changed size while it was read also ends here.
        if (in.error() != QFile::NoError || in.atEnd())
            return textCannotRead() + QStringLiteral(":\n") + source;
        return textCannotWrite(target);
    }
    if (!out.commit())
        return textCannotWrite(target);
    return QString();
}

QString decryptFileContainer(const Job &job, const QByteArray &keyText, int keyLength,
                             const QString &source, const QString &target)
{
    if (!AES::checkKeyLength(keyLength))
        return textWrongKeyLength();
    QFile in;
    ElementReader r(in);
    const QString error
        = openContainer(in, r, source, FileMarker, fileMarkerMismatch(), keyText, true);
    if (!error.isEmpty())
        return error;
    if (QFileInfo(target).exists()
        && QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return textCannotWrite(target);
    expandKey(job, keyText, keyLength, false);
    // The stored name serves only the progress texts; where the file is written is decided by
    // target alone.
    const QByteArray name = r.readCountedText(FileNameLimit);
    qint64 length = r.readInt();
    if (length == -1)
        length = r.readInt64();
    // The payload must fill the rest of the file exactly, so a cut or lengthened container is
    // refused before the target is opened. An empty source has length 16, the smallest one
    // accepted.
    if (!r.ok() || length < 16 || length != in.size() - in.pos())
        return textDamaged();
    if (job.progress) {
        job.progress->begin(QStringLiteral("Der Datei ") + QFile::decodeName(name)
                                + QStringLiteral(" wird entschlüsselt ..."),
                            in.size());
        job.progress->setText(QStringLiteral("Die Datei ") + QFile::decodeName(name)
                              + QStringLiteral(" wird wieder hergestellt ..."));
    }
    AtomicFile out(target);
    if (!out.open()) {
        if (job.progress)
            job.progress->end();
        return textCannotWrite(target);
    }
    const bool ok = decryptPayload(job, in, length, out.device());
    if (job.progress)
        job.progress->end();
    if (job.cancelled())
        return QString();
    // A failure with the input read to its end is put down to the container's content, an earlier
    // one to the target.
    if (!ok)
        return in.atEnd() ? textDamaged() : textCannotWrite(target);
    if (!out.commit())
        return textCannotWrite(target);
    return QString();
}

// Stops after openContainer(): no payload is decrypted and nothing is written.
QString checkFileContainerPassword(const QByteArray &keyText, const QString &path)
{
    QFile in;
    ElementReader r(in);
    return openContainer(in, r, path, FileMarker, fileMarkerMismatch(), keyText, false);
}

} // namespace Container
