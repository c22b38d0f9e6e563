// Opening the tariff databases below the program folder.
#include "tariffdatabase.h"

#include "programfolder.h"
#include "psqlitedatabase.h"

#include <QFileInfo>

namespace TariffDatabase {

bool open(PSQLiteDatabase &db, const QString &relativeFile)
{
    const QString path = programFolder() + relativeFile;
    if (!QFileInfo(path).isFile())
        return false;
    db.setDatabaseName(path);
    return db.open();
}

} // namespace TariffDatabase
