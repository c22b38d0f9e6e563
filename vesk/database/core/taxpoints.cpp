#include "taxpoints.h"

#include "basetext.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "positionamount.h"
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

QString defaultTaxPointValue(const QString &list, QString *error)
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
        // Not loaded (no program start read rwerte): the built-in value. Loaded with this line
        // empty: rwerte could not be read, and the built-in value is not the practice's.
        refreshSharedSettings();
        if (billingValues.isEmpty())
            return QLatin1String(f.value);
        const QString value = billingValues.value(f.index).trimmed();
        if (value.isEmpty()) {
            if (error)
                *error = QStringLiteral("Die Datei 'rwerte' mit dem Taxpunktwert für Tarmed ")
                         + QLatin1String(f.list)
                         + QStringLiteral(" konnte nicht gelesen werden.");
            return QString();
        }
        return value;
    }
    // The analysis list's value is one franc by its own ordinance; every other list without a
    // table of the practice's values has no value the program could know (a VVG contract, the
    // physiotherapy agreement): no value rather than an invented one.
    if (list.compare(QLatin1String("Labor"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("1.00");
    if (error)
        *error = QStringLiteral("Für die Liste ") + list.trimmed()
                 + QStringLiteral(" ist kein Taxpunktwert eingetragen. Bitte unter 'Taxpunktwerte' den "
                                  "Wert der Liste ") + list.trimmed()
                 + QStringLiteral(" mit dem Datum, ab dem er gilt, eintragen.");
    return QString();
}

bool readTaxPointValue(const QString &text, double *value, QString *reason)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // Digits with at most one decimal point; a sign only to say that a negative value is no value.
    static const QRegularExpression number(QStringLiteral("^-?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const auto refuse = [&](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (t.isEmpty())
        return refuse(QStringLiteral("Es ist kein Taxpunktwert eingetragen."));
    if (!number.match(t).hasMatch())
        return refuse(QStringLiteral("'") + text.trimmed()
                      + QStringLiteral("' ist keine Zahl. Bitte nur Ziffern und einen Dezimalpunkt "
                                       "eingeben, z.B. 0.89."));
    const double v = t.toDouble();
    if (!(v > 0))
        return refuse(QStringLiteral("'") + text.trimmed()
                      + QStringLiteral("' ist kein gültiger Taxpunktwert: er muss grösser als 0 sein."));
    // A tax-point value is a franc or so: a point forgotten or slipped ("092", "09.2", "0.092")
    // gives ten times or a tenth of it, and would bill that.
    if (v > kTaxPointValueMax)
        return refuse(QStringLiteral("'") + text.trimmed()
                      + QStringLiteral("' ist als Taxpunktwert zu gross (ein Taxpunktwert liegt zwischen "
                                       "%1 und %2 Franken). Steht der Dezimalpunkt richtig, z.B. 0.92 "
                                       "statt 092 oder 09.2?")
                            .arg(QString::number(kTaxPointValueMin, 'f', 2),
                                 QString::number(kTaxPointValueMax, 'f', 2)));
    if (v < kTaxPointValueMin)
        return refuse(QStringLiteral("'") + text.trimmed()
                      + QStringLiteral("' ist als Taxpunktwert zu klein (ein Taxpunktwert liegt zwischen "
                                       "%1 und %2 Franken). Steht der Dezimalpunkt richtig, z.B. 0.92 "
                                       "statt 0.092?")
                            .arg(QString::number(kTaxPointValueMin, 'f', 2),
                                 QString::number(kTaxPointValueMax, 'f', 2)));
    if (value)
        *value = v;
    return true;
}

QString taxPointValueToStore(const QString &text)
{
    double value = 0;
    if (!readTaxPointValue(text, &value))
        return QString();
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const int point = t.indexOf(QLatin1Char('.'));
    const int decimals = point < 0 ? 0 : t.size() - point - 1;
    return QString::number(value, 'f', qMax(2, decimals));
}

namespace {

// One stored row of a tax-point table as pricing reads it.
struct StoredPeriod
{
    QString value;  // as stored, trimmed; empty: the row holds no value
    qlonglong from = 0;
    qlonglong to = 0;
    QString problem; // why the row cannot be read; empty when it can
};

// "0" and "00000000" (from), "99999999" (to) are the open bounds, and so is "0" as the end, which
// the tax-point list shows as an open end; anything else must be a day.
bool readBound(const QString &text, bool start, qlonglong *bound)
{
    const QString t = text.trimmed();
    const bool zero = t == QLatin1String("0") || t == QLatin1String("00000000");
    if (start && zero) {
        *bound = 0;
        return true;
    }
    if (!start && (t == QLatin1String("99999999") || zero)) {
        *bound = 99999999;
        return true;
    }
    if (!isStoredDate(t))
        return false;
    *bound = t.toLongLong();
    return true;
}

StoredPeriod storedPeriod(const QStringList &row)
{
    StoredPeriod p;
    p.value = row.value(0).trimmed();
    const QString from = row.value(1).trimmed();
    const QString to = row.value(2).trimmed();
    if (from.isEmpty() || from == QLatin1String("99999999"))
        p.problem = QStringLiteral("sie hat kein Datum 'von'");
    else if (!readBound(from, true, &p.from))
        p.problem = QStringLiteral("das Datum 'von' '") + from + QStringLiteral("' ist kein Datum");
    else if (!readBound(to.isEmpty() ? QStringLiteral("99999999") : to, false, &p.to))
        p.problem = QStringLiteral("das Datum 'bis' '") + to + QStringLiteral("' ist kein Datum");
    else if (p.to < p.from)
        p.problem = QStringLiteral("sie endet vor ihrem Beginn");
    return p;
}

} // namespace

QString lookupTaxPointValue(const QString &date, const QString &list, bool currentDate, QString *error,
                            const QString &ownValue)
{
    const QString listName = currentDate ? QStringLiteral("KVG") : list.trimmed();
    const QString day
        = currentDate ? QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) : isoDate(date);

    // The list becomes part of a table name, which cannot be bound: only plain names pass.
    static const QRegularExpression plainName(QStringLiteral("^[a-z0-9_]+$"));
    const QString table = QStringLiteral("tpw_") + listName.toLower() + QStringLiteral("_vesk");
    const auto refuse = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("Der Taxpunktwert (") + listName
                     + QStringLiteral(") konnte nicht bestimmt werden, die Leistung wird nicht berechnet: ")
                     + why;
        return QString();
    };
    // The list's default, or no value when the practice's default cannot be read; a stored
    // service's own value in its place.
    const auto fallback = [&]() {
        if (!ownValue.trimmed().isEmpty())
            return QString(ownValue.trimmed()).replace(QLatin1Char(','), QLatin1Char('.'));
        QString why;
        const QString value = defaultTaxPointValue(listName, &why);
        return value.isNull() ? refuse(why) : value;
    };
    if (!plainName.match(listName.toLower()).hasMatch())
        return fallback();
    // A date that is no day lies in no period: neither a default nor today's value stands for it.
    if (!isStoredDate(day))
        return refuse(QStringLiteral("'") + date.trimmed() + QStringLiteral("' ist kein Datum."));
    const qlonglong dayNumber = day.toLongLong();

    PSQLiteDatabase db;
    if (!connectDatabase(&db)) {
        db.close();
        return fallback();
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
        return fallback();
    }
    db.exec(QStringLiteral("SELECT wert,datum_von,datum_bis,nr FROM ") + table
            + QStringLiteral(" ORDER BY nr;"));
    if (!db.lastError().isEmpty())
        return failed();
    const QList<QStringList> rows = db.rows();
    db.close();

    // The period that covers the day decides, never the rows' order: of overlapping periods the
    // one that started last, as a new value replaces the one before it.
    const StoredPeriod *chosen = nullptr;
    QList<StoredPeriod> periods;
    periods.reserve(rows.size());
    for (const QStringList &row : rows)
        periods.append(storedPeriod(row));
    for (int i = 0; i < periods.size(); ++i) {
        const StoredPeriod &p = periods.at(i);
        if (p.value.isEmpty())
            continue;
        const QString named = QStringLiteral("Die gespeicherte Zeile ") + rows.at(i).value(3).trimmed()
                              + QStringLiteral(" (") + p.value + QStringLiteral(", ")
                              + dateToDisplay(rows.at(i).value(1).trimmed()) + QStringLiteral(" bis ")
                              + dateToDisplay(rows.at(i).value(2).trimmed())
                              + QStringLiteral(") kann nicht gelesen werden: ");
        // A row whose period cannot be read may cover the day.
        if (!p.problem.isEmpty())
            return refuse(named + p.problem + QStringLiteral(". Bitte die Taxpunktwerte korrigieren."));
        if (dayNumber < p.from || p.to < dayNumber)
            continue;
        QString reason;
        if (!readTaxPointValue(p.value, nullptr, &reason))
            return refuse(named + reason);
        if (!chosen || chosen->from < p.from) {
            chosen = &p;
        } else if (chosen->from == p.from
                   && Platform::decimalNumber(chosen->value) != Platform::decimalNumber(p.value)) {
            return refuse(QStringLiteral("Zwei gespeicherte Zeilen beginnen am ")
                          + dateToDisplay(QString::number(p.from)) + QStringLiteral(" mit verschiedenen Werten (")
                          + chosen->value + QStringLiteral(" und ") + p.value
                          + QStringLiteral("). Bitte die Taxpunktwerte korrigieren."));
        }
    }
    if (chosen) {
        // As every reader of a stored amount takes it: a decimal comma is the point.
        QString value = chosen->value;
        return value.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    // A list the practice never kept (no row with a value) has the list's default. A list it keeps
    // prices only the days it covers: a day it leaves out (a slip in a date, a list that starts
    // later or ends) would otherwise be priced at a value the practice never gave for it.
    qlonglong lastEnd = -1;            // the latest end before the day
    qlonglong nextStart = 99999999 + 1; // the earliest start after the day
    bool kept = false;
    for (const StoredPeriod &p : periods) {
        if (p.value.isEmpty())
            continue;
        kept = true;
        if (p.to < dayNumber)
            lastEnd = qMax(lastEnd, p.to);
        if (p.from > dayNumber)
            nextStart = qMin(nextStart, p.from);
    }
    if (!kept)
        return fallback();
    const QString gapFrom = lastEnd < 0 ? QString()
                                        : dateText(storedDay(QString::number(lastEnd)).addDays(1));
    const QString gapTo = nextStart > 99999999
                              ? QString()
                              : dateText(storedDay(QString::number(nextStart)).addDays(-1));
    QString gap;
    if (!gapFrom.isEmpty() && !gapTo.isEmpty())
        gap = QStringLiteral("vom ") + gapFrom + QStringLiteral(" bis ") + gapTo;
    else if (!gapTo.isEmpty())
        gap = QStringLiteral("bis ") + gapTo;
    else
        gap = QStringLiteral("ab ") + gapFrom;
    return refuse(QStringLiteral("Die Liste der Taxpunktwerte gibt für den ") + dateToDisplay(day)
                  + QStringLiteral(" keinen Wert an (kein Wert ") + gap
                  + QStringLiteral("). Bitte unter 'Taxpunktwerte' einen Wert für diese Zeit "
                                   "eintragen."));
}

QString taxPointValue(const QString &date, const QString &list, QString *error, const QString &ownValue)
{
    return lookupTaxPointValue(date, list, false, error, ownValue);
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
