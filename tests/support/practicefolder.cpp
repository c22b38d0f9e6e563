/*
 * Builds a practice's program folder inside the temporary one and points the shared program folder
 * and connection settings at it, then runs SQL on its database for the tests. The constructor
 * works in steps and stops at the first failure; query() and exec() each open and close a
 * connection of their own.
 */
#include "practicefolder.h"

#include "practicedatabase.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "psqlitedatabase.h"

#include <QDir>
#include <QFile>

namespace TestSupport {

PracticeFolder::PracticeFolder()
{
    if (!isValid())
        return;
    const QDir shipped(sourceDir() + QStringLiteral("/data/programfolder/config_1"));
    QDir(path()).mkpath(QStringLiteral("config_1"));
    for (const QString &name : shipped.entryList(QDir::Files)) {
        if (!QFile::copy(shipped.filePath(name), file(QStringLiteral("config_1/") + name)))
            return;
    }
    setProgramFolder(path());
    // Starts from default settings, so nothing set earlier carries over into this database's
    // connection.
    connectionSettings = ConnectionSettings();
    connectionSettings.databaseFile = QStringLiteral("praxis.db");
    if (!createPracticeDatabase(database()))
        return;
    // Set only by the last step, so every early return above leaves isReady() false.
    m_ready = write(QStringLiteral("vesk.ini"), "[Menus]\nSprache=deutsch\n");
}

QList<QStringList> PracticeFolder::query(const QString &sql, const QVariantList &params) const
{
    PSQLiteDatabase db(database());
    if (!db.open())
        return {};
    db.exec(sql, params);
    const QList<QStringList> rows = db.rows();
    db.close();
    return rows;
}

bool PracticeFolder::exec(const QString &sql, const QVariantList &params) const
{
    PSQLiteDatabase db(database());
    if (!db.open())
        return false;
    db.exec(sql, params);
    // The error is read before close(), while it still belongs to this statement.
    const bool ok = db.lastError().isEmpty();
    db.close();
    return ok;
}

} // namespace TestSupport
