// The file moves of the transfer window: an accepted invoice file into the transmitted folder,
// a sent file into the archive. Both copy the bytes (nothing passes through a text codec), check
// the copy and only then remove the source, so a file is always in exactly one place.
#pragma once

#include "sentrecord.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace P5 {
namespace FileMoves {

// MediData's document id as it may appear in a file name: 1 to 64 letters, digits, "-", "_"
// or "."; no leading dot.
bool isSafeDocumentId(const QString &id);

// The id as part of a file name: a safe id (isSafeDocumentId) itself; any other (empty, too
// long, "/", "..", letters outside ASCII) its characters outside [A-Za-z0-9._-] replaced by "_",
// a leading "." by "_", cut to 40, then "-" and the first 16 hexadecimal digits of its SHA-256, so
// two ids never share a name and the name is always safe.
QString documentIdForName(const QString &id);

// Moves an accepted file to transmittedDir + "/" + base name + "_" + documentIdForName(id) +
// ".xml" (an older file of that name is replaced); the record of sendings keeps the id as given.
// Only a path among `sentFiles` (the files given to the client, each with the bytes it held when
// given; null bytes: not read then) is accepted. The
// bytes given to the client are what was sent: they are written to the target, and the source is
// removed only while it still holds them. Returns the target path once the copy is there and reads
// back identical, or an empty text when nothing was copied (the source then stays where it was).
// A source that cannot be removed after a verified copy sets *sourceLeft: the copy records the
// file as sent (sentBefore), so it is not sent again. A source that no longer holds the
// bytes sent sets *replaced and stays, a new version not sent yet; a source gone since is sent.
// With a recordFile (the practice database) the sending is recorded there by the digest of the
// bytes sent before the copy is made, so a copy that fails still leaves it on record; a sending
// that cannot be recorded sets *notRecorded and leaves the source beside its copy. Without room
// for a copy (a full disk) the source itself is renamed to the target when it still holds the
// bytes sent, and the record keeps a sending it cannot write in memory for the rest of the run.
QString moveAccepted(const QString &path, const QString &id, const QString &transmittedDir,
                     const QHash<QString, QByteArray> &sentFiles, bool *sourceLeft = nullptr,
                     const QString &recordFile = QString(), bool *notRecorded = nullptr,
                     bool *replaced = nullptr);

// What went out, read once for one sending: the record of sendings in recordFile (one connection
// for all the files) and the folders of sent files of programFolder (SentRecord::SentFiles,
// listed once when first asked). The checks of every file of the sending ask it, so a sending of
// n files reads the record's names and lists the folders once, not twice per file. Made after
// the sending's lock is taken: no sending of either program can add to what it read while it is
// used.
class SentSnapshot
{
public:
    SentSnapshot(const QString &programFolder, const QString &recordFile);
    ~SentSnapshot();
    SentSnapshot(const SentSnapshot &) = delete;
    SentSnapshot &operator=(const SentSnapshot &) = delete;

    // As the free sentBefore and resentOriginal below, for a file of this sending.
    bool sentBefore(const QString &path, bool *recordOk);
    bool resentOriginal(const QString &path, bool *recordOk);
    // The folders and record read once for this sending, for the sending's other questions
    // (SentRecord::SentFiles::mayGo).
    const SentRecord::SentFiles &files() const { return m_sent; }

private:
    QString m_recordFile;
    std::unique_ptr<SentRecord::Store> m_record; // opened when first asked
    SentRecord::SentFiles m_sent;
};

// Whether the file was sent before: the record of sendings in recordFile holds its bytes' digest,
// or a folder of sent files of programFolder (SentRecord::SentFiles, both roads, wherever the
// user moved it among them) holds a copy of it with those bytes that holds this database's
// invoice. *recordOk is false when
// recordFile cannot be read: then nothing may be sent. Reads everything anew: a check of many
// files asks a SentSnapshot.
bool sentBefore(const QString &path, const QString &programFolder, const QString &recordFile, bool *recordOk);

// Whether the file is an original whose name was sent before with other bytes (the record of
// sendings, or a copy in a folder of sent files of either road that holds this database's invoice
// of its number): a new version, which must not go out as a second original
// (SentRecord::isResentOriginal). *recordOk as for sentBefore.
bool resentOriginal(const QString &path, const QString &programFolder, const QString &recordFile, bool *recordOk);

// Removes a file that was sent and copied; a seam for the test of a removal that fails.
extern bool (*removeSentSource)(const QString &path);

// Moves the file into archiveDir under its own name (replacing an archived file of that name).
// False when the source is missing, the copy fails or cannot be verified (the source stays), or
// the source cannot be removed (the copy stays, as does the source).
bool moveToArchive(const QString &path, const QString &archiveDir);

// Copies the bytes to target atomically and checks the copy; false leaves no partial target.
bool copyVerified(const QString &source, const QString &target);
// Writes the bytes to target atomically and checks what was written, as copyVerified.
bool writeVerified(const QByteArray &bytes, const QString &target);

} // namespace FileMoves
} // namespace P5
