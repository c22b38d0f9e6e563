// Files that hold secrets (password digests, encrypted settings) are readable and writable by
// their owner only.
#pragma once

class QSaveFile;

namespace Platform {

// Opens file for writing a secret: the file that replaces the old one is made 0600 before
// anything is written into it. A folder this process may not write into, holding a file it may
// write, is written in place instead (no atomic replace possible there). False when the file
// cannot be opened for writing.
bool openSecretFile(QSaveFile &file);

} // namespace Platform
