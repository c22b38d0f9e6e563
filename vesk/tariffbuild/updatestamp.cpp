// The update stamps of the tariff and partner databases.
#include "updatestamp.h"

#include "psqlitedatabase.h"
#include "tariffschema.h"

namespace {

// Any name other than the Medidata one counts as a tariff table, also an unknown one;
// writeUpdateStamp refuses those when no CREATE statement is found for them.
TariffDatabaseKind kindOfStampTable(const QString &table)
{
    return table == QLatin1String("UPDATE_MEDIDATA_VESK") ? TariffDatabaseKind::Medidata
                                                          : TariffDatabaseKind::Tariffs;
}

} // namespace

QString updateStampText(const QDateTime &when)
{
    // 5 March 2024, 14:07:09 gives "20240305140709". The leading zeros keep the length fixed, on
    // which the comparison as numbers depends.
    return when.toString(QStringLiteral("yyyyMMddHHmmss"));
}

bool writeUpdateStamp(PSQLiteDatabase &db, const QString &table, const QString &stamp,
                      QString *error)
{
    const QString createSql = tariffTableSql(kindOfStampTable(table), table);
    // Checked before any statement runs, so an unknown name changes nothing in the database.
    if (createSql.isEmpty()) {
        if (error)
            *error = QStringLiteral("Unbekannte Tabelle %1").arg(table);
        return false;
    }
    if (!rebuildTable(db, table, createSql, {}, error))
        return false;
    db.exec(QStringLiteral("INSERT INTO ") + table
                + QStringLiteral(" (update_datetime) VALUES(?);"),
            QVariantList{stamp});
    if (!db.lastError().isEmpty()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    return true;
}

QString readUpdateStamp(PSQLiteDatabase &db, const QString &table)
{
    // A table name cannot be bound as a parameter and is pasted into the SQL, so just these two
    // names are let through.
    if (table != QLatin1String("UPDATE_TARIFFS_VESK")
        && table != QLatin1String("UPDATE_MEDIDATA_VESK"))
        return QString();
    if (db.exec(QStringLiteral("SELECT update_datetime FROM ") + table + QLatin1Char(';')) < 1)
        return QString();
    return db.rows().value(0).value(0).trimmed();
}

bool isLaterStamp(const QString &a, const QString &b)
{
    bool aOk = false;
    bool bOk = false;
    const qulonglong av = a.trimmed().toULongLong(&aOk);
    const qulonglong bv = b.trimmed().toULongLong(&bOk);
    // Tested first: when neither stamp is a number, the answer is false. Equal stamps give false
    // too.
    if (!aOk)
        return false;
    if (!bOk)
        return true;
    return av > bv;
}
