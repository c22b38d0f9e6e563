// The file moves of the transfer window: an accepted invoice file into the transmitted folder,
// a sent file into the archive. Both copy the bytes (nothing passes through a text codec), check
// the copy and only then remove the source, so a file is always in exactly one place.
#pragma once

#include <QString>
#include <QStringList>

namespace P5 {
namespace FileMoves {

// MediData's document id as it may appear in a file name: 1 to 64 letters, digits, "-", "_"
// or "."; no leading dot.
bool isSafeDocumentId(const QString &id);

// Moves an accepted file to transmittedDir + "/" + base name + "_" + id + ".xml" (an older file
// of that name is replaced). Only a path among `sentPaths` (the files given to the client) and a
// safe id are accepted. Returns the target path, or an empty text when nothing was moved; the
// source then stays where it was.
QString moveAccepted(const QString &path, const QString &id, const QString &transmittedDir,
                     const QStringList &sentPaths);

// Moves the file into archiveDir under its own name (replacing an archived file of that name).
// False when the source is missing, the copy fails or cannot be verified (the source stays), or
// the source cannot be removed (the copy stays, as does the source).
bool moveToArchive(const QString &path, const QString &archiveDir);

// Copies the bytes to target atomically and checks the copy; false leaves no partial target.
bool copyVerified(const QString &source, const QString &target);

} // namespace FileMoves
} // namespace P5
