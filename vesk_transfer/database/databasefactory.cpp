// The driver factory.
#include "databasefactory.h"

#include "ibdatabase.h"
#include "sqlite2database.h"
#include "sqlite3database.h"

#include <QDebug>
#include <QFileInfo>

namespace P5 {

// Picks the connection class by driver name and hands the new object to the caller. Before that it
// writes debug messages about the database file for names containing "sqlite" or "firebird"; these
// checks never change the choice. An unknown name is logged and gives null, so the result has to
// be tested before use.
Database *createDatabase(const QString &driver, const QString &databaseName, const QString &host,
                         const QString &user, const QString &password, qint32 port)
{
    // Lower-cased once for all comparisons, so "SQLite3" selects the same class as "sqlite3";
    // driver keeps its spelling for the message at the end.
    const QString name = driver.toLower();

    // Only diagnostics: a missing file is created later by the drivers that may.
    if (name.contains(QLatin1String("sqlite")) || name.contains(QLatin1String("firebird"))) {
        const QFileInfo info(databaseName);
        if (!info.exists())
            qDebug().noquote() << QStringLiteral("<font color=#aa0000>Database file  doesn't exist: </font><font color=#000088>")
                                      + info.absoluteFilePath() + QStringLiteral("</font>");
        // A missing file is neither readable nor writable, so it gets this message as well.
        if (!info.isReadable() || !info.isWritable())
            qDebug().noquote() << QStringLiteral("Database-File: ") + databaseName
                                      + QStringLiteral(" doesn't have all user permissions free !!");
    }

    if (name == QLatin1String("sqlite") || name == QLatin1String("sqlite2"))
        return new SQLite2Database(databaseName);
    if (name == QLatin1String("sqlite3"))
        return new SQLite3Database(databaseName);
    if (name == QLatin1String("firebird") || name == QLatin1String("ibase"))
        return new IBDataBase(databaseName, host, user, password, port);

    qDebug().noquote() << QStringLiteral("DataBase driver does not exist: ") + driver;
    return nullptr;
}

} // namespace P5
