#include "taxpoints.h"

#include "practicedatabase.h"
#include "practiceglobals.h"
#include "psqlitedatabase.h"

#include <QDate>
#include <QRegularExpression>

namespace {

// yyyyMMdd of the date as callers pass it; today for an empty date.
QString isoDate(const QString &date)
{
    const QString d = date.trimmed();
    if (d.isEmpty())
        return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    if (d.contains(QLatin1Char('.'))) {
        QDate parsed = QDate::fromString(d, QStringLiteral("dd.MM.yyyy"));
        if (!parsed.isValid())
            parsed = QDate::fromString(d, QStringLiteral("d.M.yyyy"));
        return parsed.isValid() ? parsed.toString(QStringLiteral("yyyyMMdd")) : d;
    }
    return d;
}

} // namespace

QString defaultTaxPointValue(const QString &list)
{
    // Positions of the Tarmed values in billingValues (file rwerte) and their built-in values.
    struct Fallback
    {
        const char *list;
        int index;
        const char *value;
    };
    static const Fallback fallbacks[]
        = {{"KVG", 1, "0.97"}, {"UVG", 7, "1.00"}, {"IVG", 8, "1.00"}, {"MVG", 9, "1.00"}};
    for (const Fallback &f : fallbacks) {
        if (list.compare(QLatin1String(f.list), Qt::CaseInsensitive) != 0)
            continue;
        const QString value = billingValues.value(f.index).trimmed();
        return value.isEmpty() ? QLatin1String(f.value) : value;
    }
    return QStringLiteral("1.00");
}

QString lookupTaxPointValue(const QString &date, const QString &list, bool currentDate, QString *error)
{
    const QString listName = currentDate ? QStringLiteral("KVG") : list.trimmed();
    const QString day
        = currentDate ? QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) : isoDate(date);

    // The list becomes part of a table name, which cannot be bound: only plain names pass.
    static const QRegularExpression plainName(QStringLiteral("^[a-z0-9_]+$"));
    const QString table = QStringLiteral("tpw_") + listName.toLower() + QStringLiteral("_vesk");
    bool dayOk = false;
    const qlonglong dayNumber = day.toLongLong(&dayOk);
    if (!plainName.match(listName.toLower()).hasMatch() || !dayOk)
        return defaultTaxPointValue(listName);

    PSQLiteDatabase db;
    if (!connectDatabase(&db)) {
        db.close();
        return defaultTaxPointValue(listName);
    }
    // A read that fails (another workstation holds the database) is no value of the list's own:
    // the default would price the service at another amount.
    const auto failed = [&]() {
        if (error)
            *error = QStringLiteral("Der Taxpunktwert (") + listName
                     + QStringLiteral(") konnte nicht gelesen werden, die Leistung wird nicht berechnet: ")
                     + db.lastError();
        db.close();
        return QString();
    };
    const int tables = db.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?;"),
                               {table});
    if (!db.lastError().isEmpty())
        return failed();
    if (tables == 0) {
        db.close();
        return defaultTaxPointValue(listName);
    }
    db.exec(QStringLiteral("SELECT wert,datum_von,datum_bis FROM ") + table
            + QStringLiteral(" ORDER BY nr;"));
    if (!db.lastError().isEmpty())
        return failed();
    const QList<QStringList> rows = db.rows();
    db.close();

    for (const QStringList &row : rows) {
        const QString value = row.value(0).trimmed();
        // Bounds compare as numbers: a DATE column reads back without quotes but zero-padded.
        const qlonglong from = row.value(1).trimmed().toLongLong();
        const qlonglong to = row.value(2).trimmed().toLongLong();
        if (!value.isEmpty() && from <= dayNumber && dayNumber <= to)
            return value;
    }
    return defaultTaxPointValue(listName);
}

QString taxPointValue(const QString &date, const QString &list, QString *error)
{
    return lookupTaxPointValue(date, list, false, error);
}

bool isTarmedTaxPointLaw(const QString &law)
{
    return law == QLatin1String("KVG") || law == QLatin1String("UVG") || law == QLatin1String("IVG")
           || law == QLatin1String("MVG") || law == QLatin1String("VVG");
}

QString tarmedCatalogueFile(const QString &law)
{
    const QString l = law.trimmed().toUpper();
    if (l == QLatin1String("UVG") || l == QLatin1String("IVG") || l == QLatin1String("MVG"))
        return QStringLiteral("tariffs/tarmed_UVG.db");
    return QStringLiteral("tariffs/tarmed_KVG.db");
}
