// The index CODE_LISTS of tariffs.db.
#include "codelistbuilder.h"

#include "psqlitedatabase.h"
#include "tariffschema.h"

// Fills a lookup table from position code to catalogue name, running six queries over two
// databases and writing every row to tariffs. The table is rebuilt first, then each query's codes
// are inserted one by one with its type. The first error ends the run and leaves the rows inserted
// so far to the caller's rollback.
bool buildCodeLists(PSQLiteDatabase &tariffs, PSQLiteDatabase &tarmed, QString *error)
{
    struct Source
    {
        bool fromTarmed;
        const char *sql;
        const char *type;
    };
    // The != '' tests drop NULL too, as comparing with NULL is not true in SQL. DISTINCT works
    // within one query, so a value that is both SM_NR and PHARMACODE gets two medi rows.
    static const Source sources[] = {
        {false, "SELECT DISTINCT CODE FROM MIGEL WHERE CODE != '' AND LANGUAGE = 'D';", "migel"},
        {false, "SELECT DISTINCT CODE FROM LABOR WHERE CODE != '' AND LANGUAGE = 'D';", "labor"},
        {false, "SELECT DISTINCT CODE FROM PHYSIO WHERE CODE != '' AND LANGUAGE = 'D';", "physio"},
        {false, "SELECT DISTINCT SM_NR FROM MEDIKAMENTE WHERE SM_NR != '' AND SM_NR != '0';",
         "medi"},
        {false,
         "SELECT DISTINCT PHARMACODE FROM MEDIKAMENTE WHERE PHARMACODE != '' AND PHARMACODE != "
         "'0';",
         "medi"},
        {true, "SELECT DISTINCT LNR FROM LEISTUNG_TEXT WHERE LNR != '' AND SPRACHE = 'D';",
         "tarmed"},
    };

    const QString table = QStringLiteral("CODE_LISTS");
    if (!rebuildTable(tariffs, table, tariffTableSql(TariffDatabaseKind::Tariffs, table), {},
                      error))
        return false;

    for (const Source &source : sources) {
        PSQLiteDatabase &from = source.fromTarmed ? tarmed : tariffs;
        from.exec(QLatin1String(source.sql), true);
        // A source that cannot be read (its table missing, the database locked) would leave
        // its codes out of the list unseen.
        if (!from.lastError().isEmpty()) {
            if (error)
                *error = QStringLiteral("Die Codes „%1“ lassen sich nicht lesen: %2")
                             .arg(QLatin1String(source.type), from.lastError());
            return false;
        }
        // Copied before the inserts, because from and tariffs are the same object except for
        // tarmed.
        const QStringList codes = from.rows().value(0);
        for (const QString &code : codes) {
            tariffs.exec(QStringLiteral("INSERT INTO CODE_LISTS VALUES (?,?);"),
                         QVariantList{code, QLatin1String(source.type)});
            if (!tariffs.lastError().isEmpty()) {
                if (error)
                    *error = tariffs.lastError();
                return false;
            }
        }
    }
    return true;
}
