// The database files that a start-up check warned about: every connection of this process to one
// of them opens read-only and never creates it, so that nothing writes over what a restore could
// still save. Kept here, below every module that opens a database file (the practice database's
// own connections and the record of sent files alike).
#pragma once

#include <QString>

namespace ProtectedFiles {

// Protects fileName (on) or lifts the guard (off). The guard holds while the name stands for the
// same file (also while it is missing); a file put in its place (a restore renames a new file
// there) lifts it.
void protect(const QString &fileName, bool on = true);
bool isProtected(const QString &fileName);

} // namespace ProtectedFiles
