// The file container "_FILE_ENCRYPTED_": one file encrypted under a password.
//
// Layout (big-endian): zero-terminated marker, zero-terminated password check value, counted
// file name (the file system's bytes, no folder), integer payload length (file size + 16; for a
// file of 2 GiB or more the integer -1 followed by the length as 64-bit integer), the payload.
#pragma once

#include "containerio.h"

#include <QString>

namespace Container {

extern const char FileMarker[]; // "_FILE_ENCRYPTED_"

// Writes the container of `source` at `target`. The target appears only when the whole
// container was written (a temporary file beside it is renamed), readable by its owner only.
// Returns "" on success and after a cancel (job.cancelled()), else a German message. The target
// must not be the source.
QString encryptFileContainer(const Job &job, const QByteArray &keyText, int keyLength,
                             const QString &source, const QString &target,
                             const QString &text = QString());

// Writes the decrypted content of the container `source` into `target`, which appears only when
// the container was read whole and intact. "" on success and after a cancel; otherwise the
// message, and nothing was written.
QString decryptFileContainer(const Job &job, const QByteArray &keyText, int keyLength,
                             const QString &source, const QString &target);

// Without decrypting: "" when `path` is a file container for this key text, else the message.
QString checkFileContainerPassword(const QByteArray &keyText, const QString &path);

} // namespace Container
