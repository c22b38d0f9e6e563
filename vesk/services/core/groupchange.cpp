#include "groupchange.h"

#include "basetext.h"
#include "psqlitedatabase.h"
#include "servicegrid.h"
#include "sqltransaction.h"

namespace GroupChange {

namespace {

const char *const keyColumns[] = {"datum", "anzahl", "pos_nr", "liste", "session", "bezif"};

// The column keeps its affinity in the comparison; an empty cell also matches a value never
// written.
QString keyCondition()
{
    QString sql = QStringLiteral(" WHERE i = ? AND k_nr = ? AND k_f_nr = ?");
    for (const char *column : keyColumns) {
        const QString c = QLatin1String(column);
        sql += QStringLiteral(" AND (") + c + QStringLiteral(" = ? OR (") + c + QStringLiteral(" IS NULL AND ? = ''))");
    }
    return sql + QLatin1Char(';');
}

QVariantList keyValues(const QStringList &row, const QString &patientNr, const QString &caseNr)
{
    QVariantList values{row.value(ServiceColumn::RunningNr), patientNr, caseNr};
    for (const QString &v :
         {dateToStored(row.value(ServiceColumn::Date)), row.value(ServiceColumn::Quantity),
          row.value(ServiceColumn::Number), row.value(ServiceColumn::List),
          row.value(ServiceColumn::Session), row.value(ServiceColumn::Reference)}) {
        // Bound as text, also when empty (a null text would be bound as NULL).
        const QString text = v.isNull() ? QStringLiteral("") : v;
        values << text << text;
    }
    return values;
}

} // namespace

int sessionLimit(const QList<QStringList> &rows, const QList<int> &selected)
{
    QString reference;
    bool mixed = false;
    for (int r : selected) {
        const QString date = rows.value(r).value(ServiceColumn::Date);
        if (date.isEmpty())
            continue;
        if (reference.isEmpty())
            reference = date;
        else if (date != reference)
            mixed = true;
    }
    int highest = 0;
    for (const QStringList &row : rows) {
        if (mixed || row.value(ServiceColumn::Date) == reference)
            highest = qMax(highest, row.value(ServiceColumn::Session).toInt());
    }
    return highest + 1;
}

QStringList bodyTexts()
{
    return {QStringLiteral("Nicht relevant"), QStringLiteral("Links"), QStringLiteral("Rechts"), QStringLiteral("None")};
}

QString bodyCode(const QString &text)
{
    if (text == QLatin1String("Links"))
        return QStringLiteral("L");
    if (text == QLatin1String("Rechts"))
        return QStringLiteral("R");
    if (text == QLatin1String("None"))
        return QStringLiteral("n");
    return QString();
}

QString bodyText(const QString &code)
{
    if (code == QLatin1String("L"))
        return QStringLiteral("Links");
    if (code == QLatin1String("R"))
        return QStringLiteral("Rechts");
    if (code == QLatin1String("n"))
        return QStringLiteral("None");
    return QStringLiteral("Nicht relevant");
}

bool writable(const QStringList &row)
{
    return row.value(ServiceColumn::SaveMark).isEmpty() && !row.value(ServiceColumn::List).trimmed().isEmpty()
           && row.value(ServiceColumn::RunningNr).toInt() != 0;
}

QList<int> write(PSQLiteDatabase &db, Field field, const QString &patientNr, const QString &caseNr,
                 const QList<Update> &updates, QString *error)
{
    QList<int> written;
    if (updates.isEmpty())
        return written;
    const QString column = field == Field::Session ? QStringLiteral("session")
                           : field == Field::Body  ? QStringLiteral("koerper")
                                                   : QStringLiteral("pflicht");
    const QString sql = QStringLiteral("UPDATE rechpos_1_vesk SET ") + column
                        + QStringLiteral(" = ? WHERE i = ? AND k_nr = ? AND k_f_nr = ?;");
    SqlTransaction transaction(&db);
    for (const Update &u : updates) {
        db.exec(sql, {u.value.isNull() ? QStringLiteral("") : u.value, u.i, patientNr, caseNr});
        if (!db.lastError().isEmpty()) {
            if (error)
                *error = db.lastError();
            return {};
        }
        written.append(u.row);
    }
    if (!transaction.commit()) {
        if (error)
            *error = db.lastError();
        return {};
    }
    return written;
}

int storedMatches(PSQLiteDatabase &db, const QStringList &row, const QString &patientNr, const QString &caseNr)
{
    return db.exec(QStringLiteral("SELECT i FROM rechpos_1_vesk") + keyCondition(), keyValues(row, patientNr, caseNr));
}

bool deleteStored(PSQLiteDatabase &db, const QStringList &row, const QString &patientNr, const QString &caseNr)
{
    db.exec(QStringLiteral("DELETE FROM rechpos_1_vesk") + keyCondition(), keyValues(row, patientNr, caseNr));
    return db.lastError().isEmpty();
}

} // namespace GroupChange
