// The record of services deleted or corrected, kept by triggers of the practice database.
#include "servicedeletions.h"

#include "practiceschema.h"
#include "psqlitedatabase.h"
#include "sqltransaction.h"

namespace ServiceDeletions {

namespace {

const char kTable[] = "leistungen_geloescht_vesk";

// What tells a service apart, as the backup rotation compares services (practiceWork): patient,
// case, date (dd.MM.yyyy read as yyyyMMdd), position and quantity, of the row `a` (OLD, NEW or
// an alias).
// An empty `a` names the column alone, as an index on the table names it.
QString text(const QString &a, const char *column)
{
    if (a.isEmpty())
        return QStringLiteral("trim(coalesce(%1, ''))").arg(QLatin1String(column));
    return QStringLiteral("trim(coalesce(%1.%2, ''))").arg(a, QLatin1String(column));
}

QString date(const QString &a)
{
    const QString d = text(a, "datum");
    return QStringLiteral("CASE WHEN length(%1) = 10 AND substr(%1, 3, 1) NOT GLOB '[0-9]' AND "
                          "substr(%1, 6, 1) NOT GLOB '[0-9]' THEN substr(%1, 7, 4) || "
                          "substr(%1, 4, 2) || substr(%1, 1, 2) ELSE %1 END")
        .arg(d);
}

QString quantity(const QString &a)
{
    return QStringLiteral("coalesce(CAST(%1.anzahl AS REAL), 0.0)").arg(a);
}

// The content's five values, in the record's column order.
QString content(const QString &a)
{
    return QStringList{text(a, "k_nr"), text(a, "k_f_nr"), date(a), text(a, "pos_nr"), quantity(a)}
        .join(QStringLiteral(", "));
}

// Two service rows of the same content.
QString sameContent(const QString &a, const QString &b)
{
    return QStringLiteral("%1.k_nr IS %2.k_nr AND %1.k_f_nr IS %2.k_f_nr AND %3 = %4 AND %5 = %6 "
                          "AND %7 = %8")
        .arg(a, b, date(a), date(b), text(a, "pos_nr"), text(b, "pos_nr"), quantity(a),
             quantity(b));
}

// A record of the content of the row `a`.
QString recordOf(const QString &a)
{
    return QStringLiteral("r.pat = %1 AND r.fall = %2 AND r.datum = %3 AND r.pos_nr = %4 AND "
                          "r.anzahl = %5")
        .arg(text(a, "k_nr"), text(a, "k_f_nr"), date(a), text(a, "pos_nr"), quantity(a));
}

struct ServiceTable
{
    QString name;
    QString word;        // in the names of its triggers
    QString other;       // the other service table
    bool open;           // rows whose r_nr names an invoice are copies, not services
    QString columns;     // UPDATE OF
};

const ServiceTable kTables[] = {
    {QStringLiteral("rechpos_1_vesk"), QStringLiteral("offen"), QStringLiteral("r_rechpos_1_vesk"),
     true, QStringLiteral("k_nr, k_f_nr, datum, pos_nr, anzahl, r_nr")},
    {QStringLiteral("r_rechpos_1_vesk"), QStringLiteral("verrechnet"),
     QStringLiteral("rechpos_1_vesk"), false, QStringLiteral("k_nr, k_f_nr, datum, pos_nr, anzahl")},
};

// Whether the row `a` of a table is a service: every billed row; an open row unless it is the
// copy of a billed one (an invoice being changed), as the rotation counts them.
QString counted(bool open, const QString &a)
{
    return open ? QStringLiteral("(trim(coalesce(%1.r_nr, '')) IN ('', 'V', '0'))").arg(a)
                : QStringLiteral("1");
}

// Whether the content of the row `a` of table t stands in the other service table.
QString inOther(const ServiceTable &t, const QString &a)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM %1 s WHERE %2 AND %3)")
        .arg(t.other, sameContent(QStringLiteral("s"), a), counted(!t.open, QStringLiteral("s")));
}

QString recordStatement(const ServiceTable &t)
{
    return QStringLiteral("INSERT INTO %1 (pat, fall, datum, pos_nr, anzahl, geloescht) SELECT "
                          "%2, strftime('%Y%m%d%H%M%S', 'now', 'localtime') WHERE %3 AND NOT %4;")
        .arg(QLatin1String(kTable), content(QStringLiteral("OLD")),
             counted(t.open, QStringLiteral("OLD")), inOther(t, QStringLiteral("OLD")));
}

QString takeBackStatement(const ServiceTable &t)
{
    return QStringLiteral("DELETE FROM %1 WHERE lfd = (SELECT max(r.lfd) FROM %1 r WHERE %2) "
                          "AND %3 AND NOT %4;")
        .arg(QLatin1String(kTable), recordOf(QStringLiteral("NEW")),
             counted(t.open, QStringLiteral("NEW")), inOther(t, QStringLiteral("NEW")));
}

// The triggers, name and text (as sqlite_master keeps it).
//
// A row deleted is recorded; a row inserted takes back the newest record of its content. So the
// service window, which stores a case by deleting its rows and inserting them again in one
// transaction, leaves the record as it was, and a service deleted and entered again is no
// deletion. The rotation counts only records given a number (lfd) after the older backup was
// written, so a record taken back that was older than that backup changes nothing for it.
//
// Billing moves a service from the open rows to the billed ones (the billed row first, then the
// open one deleted), undoing moves it back: a row whose content stands in the other table is
// such a move and records nothing, nor does it take a record back. The rotation compares open
// and billed rows together, so a move costs no backup either way; recording moves would leave a
// record of every service billed, and such a record would excuse the loss of the same service
// entered twice and lost once to a database copied back. A service deleted while a twin of the
// same content stands in the other table is not recorded: that keeps a backup the longer, it
// never lets one go that holds work.
QList<QPair<QString, QString>> triggers()
{
    QList<QPair<QString, QString>> list;
    for (const ServiceTable &t : kTables) {
        const QString prefix = QLatin1String(kTable) + QLatin1Char('_') + t.word;
        list.append({prefix + QStringLiteral("_weg"),
                     QStringLiteral("CREATE TRIGGER %1_weg AFTER DELETE ON %2 BEGIN %3 END")
                         .arg(prefix, t.name, recordStatement(t))});
        list.append({prefix + QStringLiteral("_neu"),
                     QStringLiteral("CREATE TRIGGER %1_neu AFTER INSERT ON %2 BEGIN %3 END")
                         .arg(prefix, t.name, takeBackStatement(t))});
        // A correction of what tells the service apart: the content before is deleted, the
        // content after entered (a row that becomes a copy of a billed one, or stops being one,
        // alike).
        const QString changed
            = QStringLiteral("NOT (%1 IS %2 AND %3 IS %4 AND %5 IS %6 AND %7 IS %8 AND %9 IS %10 "
                             "AND %11 IS %12)")
                  .arg(counted(t.open, QStringLiteral("OLD")), counted(t.open, QStringLiteral("NEW")),
                       text(QStringLiteral("OLD"), "k_nr"), text(QStringLiteral("NEW"), "k_nr"),
                       text(QStringLiteral("OLD"), "k_f_nr"), text(QStringLiteral("NEW"), "k_f_nr"),
                       date(QStringLiteral("OLD")), date(QStringLiteral("NEW")),
                       text(QStringLiteral("OLD"), "pos_nr"))
                  .arg(text(QStringLiteral("NEW"), "pos_nr"), quantity(QStringLiteral("OLD")),
                       quantity(QStringLiteral("NEW")));
        list.append({prefix + QStringLiteral("_anders"),
                     QStringLiteral("CREATE TRIGGER %1_anders AFTER UPDATE OF %2 ON %3 WHEN %4 "
                                    "BEGIN %5 %6 END")
                         .arg(prefix, t.columns, t.name, changed, recordStatement(t),
                              takeBackStatement(t))});
    }
    return list;
}

bool ok(PSQLiteDatabase &db)
{
    return db.lastError().isEmpty();
}

} // namespace

QString table()
{
    return QLatin1String(kTable);
}

QStringList triggerNames()
{
    QStringList names;
    for (const auto &t : triggers())
        names << t.first;
    return names;
}

bool install(PSQLiteDatabase &db)
{
    // Nothing is written when all is there (a connection that may only read is left alone).
    const bool there = db.tableExists(QLatin1String(kTable));
    if (!ok(db))
        return false;
    if (!there) {
        db.exec(QStringLiteral("CREATE TABLE %1 (lfd INTEGER PRIMARY KEY AUTOINCREMENT, pat TEXT, "
                               "fall TEXT, datum TEXT, pos_nr TEXT, anzahl REAL, geloescht TEXT);")
                    .arg(QLatin1String(kTable)));
        if (!ok(db))
            return false;
        db.exec(QStringLiteral("CREATE INDEX %1_inhalt ON %1 (pat, fall, datum, pos_nr);")
                    .arg(QLatin1String(kTable)));
        if (!ok(db))
            return false;
    }
    for (const ServiceTable &t : kTables) {
        if (db.tableExists(t.name))
            continue;
        if (!ok(db))
            return false;
        db.exec(createTableSql(t.name));
        if (!ok(db))
            return false;
        for (const QString &sql : createIndexSqls(t.name)) {
            db.exec(sql);
            if (!ok(db))
                return false;
        }
    }
    // The triggers look for a row of the same content in the other service table: an index on
    // the very expressions they compare (case, date as read, position) finds it among the case's
    // rows at once, so billing or undoing many rows of a long case stays linear.
    for (const ServiceTable &t : kTables) {
        const QString name = QLatin1String(kTable) + QLatin1Char('_') + t.word + QStringLiteral("_inhalt");
        const QStringList stored = db.firstRow(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name = ?;"), {name});
        if (!ok(db))
            return false;
        if (!stored.isEmpty())
            continue;
        db.exec(QStringLiteral("CREATE INDEX %1 ON %2 (k_nr, k_f_nr, %3, %4);")
                    .arg(name, t.name, date(QString()), text(QString(), "pos_nr")));
        if (!ok(db))
            return false;
    }
    for (const auto &trigger : triggers()) {
        const QStringList stored = db.firstRow(
            QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?;"),
            {trigger.first});
        if (!ok(db))
            return false;
        if (!stored.isEmpty() && stored.first() == trigger.second)
            continue;
        db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1;").arg(trigger.first));
        if (!ok(db))
            return false;
        db.exec(trigger.second + QLatin1Char(';'));
        if (!ok(db))
            return false;
    }
    return true;
}

bool createServiceTables(PSQLiteDatabase &db)
{
    SqlTransaction transaction(&db);
    return transaction.isActive() && install(db) && transaction.commit();
}

} // namespace ServiceDeletions
