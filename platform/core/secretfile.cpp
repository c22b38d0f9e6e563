#include "secretfile.h"

#include <QSaveFile>

namespace Platform {

bool openSecretFile(QSaveFile &file)
{
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The new file is ours, so this cannot fail; a file written in place may belong to someone
    // else, who can read it anyway.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

} // namespace Platform
