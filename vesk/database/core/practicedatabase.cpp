// Connection to the practice database and creation of a new one.
#include "practicedatabase.h"

#include "messagesink.h"
#include "practiceglobals.h"
#include "practiceschema.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "servicedeletions.h"
#include "sqltransaction.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace {

void showConnectionFailure()
{
    Messages::Notice notice;
    notice.text = QStringLiteral(" Datenbankverbindung nicht hergestellt! ");
    notice.caption = QStringLiteral("Fehler");
    notice.ms = 2500;
    Messages::show(notice);
}

} // namespace

QString practiceDatabaseName(const QString &databaseFile)
{
    const QString written = databaseFile.trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString name = written.isEmpty() ? QString() : QDir::cleanPath(written);
    // A leading separator ("\praxis.db" written on Windows, "/praxis.db" typed) still names the
    // file in the program folder, which is where the connection has always opened it.
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    return name;
}

QString connectedDatabaseFile()
{
    if (connectionSettings.driver != QLatin1String("SQLite"))
        return QString();
    const QString name = practiceDatabaseName(connectionSettings.databaseFile);
    return name.isEmpty() ? QString() : programFolder() + name;
}

bool connectDatabase(PSQLiteDatabase *db)
{
    if (!db)
        return false;
    const QString fileName = connectedDatabaseFile();
    if (!fileName.isEmpty()) {
        // SQLite accepts a folder name at open time and fails only at the first statement;
        // the caller must learn now that there is no database.
        if (!QFileInfo(fileName).isDir()) {
            db->setDatabaseName(fileName);
            if (db->open())
                return true;
        }
    }
    showConnectionFailure();
    return false;
}

bool createPracticeDatabase(const QString &fileName)
{
    PSQLiteDatabase db(fileName);
    if (!db.create())
        return false;
    PSQLiteDatabase::restrictToOwner(fileName);
    db.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table';"));
    if (!db.lastError().isEmpty() || db.rowCount() > 0) {
        db.close();
        return false;
    }
    SqlTransaction transaction(&db);
    bool ok = transaction.isActive();
    const QStringList tables = practiceTableNames();
    for (int i = 0; ok && i < tables.size(); ++i) {
        db.exec(createTableSql(tables.at(i)));
        ok = db.lastError().isEmpty();
        const QStringList indexes = createIndexSqls(tables.at(i));
        for (int k = 0; ok && k < indexes.size(); ++k) {
            db.exec(indexes.at(k));
            ok = db.lastError().isEmpty();
        }
    }
    // Every deletion or correction of a service is recorded from the first on.
    ok = ok && ServiceDeletions::install(db);
    if (ok) {
        db.exec(QStringLiteral("CREATE TABLE KONVERT_DB_VESK ( version CHAR(20), datum DATE );"));
        ok = db.lastError().isEmpty();
    }
    if (ok) {
        db.exec(QStringLiteral("INSERT INTO KONVERT_DB_VESK (version, datum) VALUES (?, ?);"),
                {programVersionNumber(), QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))});
        ok = db.lastError().isEmpty();
    }
    // The transaction is rolled back before the connection closes when a step failed.
    return ok && transaction.commit();
}
