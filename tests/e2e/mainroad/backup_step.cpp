/*
 * Makes a full backup, restores it and checks the result by comparing text dumps of praxis.db from
 * both folders. Each stage runs only if the one before it succeeded, and the first failure is
 * returned as text. The dumps are compared line by line, so a table or row that is missing, added
 * or changed makes the step fail.
 */
#include "backup_step.h"

#include "aes.h"
#include "backuprules.h"
#include "cryptfile.h"
#include "psqlitedatabase.h"

#include <QDateTime>
#include <QDir>

namespace {

// Every row of every table, in a fixed order; the table names first.
QStringList backupStepTableDump(const QString &databaseFile, QString *error)
{
    PSQLiteDatabase db(databaseFile);
    if (!db.open()) {
        *error = QStringLiteral("database does not open: ") + databaseFile;
        return {};
    }
    db.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;"));
    QStringList tables;
    // The names are copied out first, because the queries in the loop below replace what rows()
    // returns.
    for (const QStringList &row : db.rows())
        tables << row.value(0);
    // With the names in the dump, a table without rows still counts in the comparison.
    QStringList dump = tables;
    for (const QString &table : tables) {
        // The names come from the database itself and are quoted as identifiers.
        db.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid;")
                    .arg(QString(table).replace(QLatin1Char('"'), QStringLiteral("\"\""))));
        // A row with 1 and Anna in table t becomes "t|1|Anna".
        for (const QStringList &row : db.rows())
            dump << table + QLatin1Char('|') + row.join(QLatin1Char('|'));
    }
    db.close();
    return dump;
}

} // namespace

QString runBackupStep(const QString &programFolder, const QString &outFolder)
{
    const QString backupFolder = QDir(outFolder).filePath(QStringLiteral("backup"));
    const QString restored = QDir(outFolder).filePath(QStringLiteral("restored"));
    if (!QDir().mkpath(backupFolder))
        return QStringLiteral("backup folder not made");
    const QByteArray key = cryptKeyText(QStringLiteral("Main-Road-2026"));
    AES writer;
    const Backup::Result written
        = Backup::writeBackup(Container::Job{writer}, key, Backup::Kind::Full, programFolder, {},
                              backupFolder, Backup::stampOf(QDateTime::currentDateTime()), false);
    if (!written.error.isEmpty())
        return QStringLiteral("backup: ") + written.error;
    const Backup::RestorePlan plan = Backup::planRestore(written.file);
    if (!plan.readable || !plan.compressed || !plan.sourcePathStored)
        return QStringLiteral("the backup is not recognised as a full backup");
    // Restoring uses an AES object of its own, so nothing held in writer can help it succeed.
    AES reader;
    const QString error
        = Backup::restoreBackup(Container::Job{reader}, key, written.file, plan, restored);
    if (!error.isEmpty())
        return QStringLiteral("restore: ") + error;
    QString dumpError;
    const QStringList original = backupStepTableDump(
        QDir(programFolder).filePath(QStringLiteral("praxis.db")), &dumpError);
    const QStringList copy
        = backupStepTableDump(QDir(restored).filePath(QStringLiteral("praxis.db")), &dumpError);
    // dumpError is set only on failure, so one check covers both dumps; if both fail, it names the
    // restored file.
    if (!dumpError.isEmpty())
        return dumpError;
    // Two empty dumps would be equal, so an original without tables counts as a failure.
    if (original.isEmpty() || original != copy)
        return QStringLiteral("the restored database differs (%1 against %2 lines)")
            .arg(copy.size())
            .arg(original.size());
    return QString();
}
