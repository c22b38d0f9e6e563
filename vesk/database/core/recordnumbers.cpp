// Record numbers: the number test and the largest stored number.
#include "recordnumbers.h"

#include "psqlitedatabase.h"

namespace RecordNumbers {

namespace {

// Any 18-digit number fits a signed 64-bit integer, whose maximum 9223372036854775807 has 19
// digits, so the CAST in largest() cannot overflow.
constexpr int kMaxRecordNumberDigits = 18;

} // namespace

bool isRecordNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > kMaxRecordNumberDigits)
        return false;
    // Compares with ASCII digits instead of QChar::isDigit(), which also accepts digits of other
    // scripts that the GLOB in numberCondition() rejects.
    for (const QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString numberCondition(const QString &column)
{
    const QString t = QStringLiteral("TRIM(") + column + QLatin1Char(')');
    // The test for '' is needed because NOT GLOB '*[^0-9]*' also holds for an empty text.
    return QLatin1Char('(') + t + QStringLiteral(" <> '' AND ") + t
           + QStringLiteral(" NOT GLOB '*[^0-9]*' AND LENGTH(") + t + QStringLiteral(") <= ")
           + QString::number(kMaxRecordNumberDigits) + QLatin1Char(')');
}

qulonglong largest(PSQLiteDatabase &db, const QString &table, const QString &column,
                   const QString &where, const QVariantList &params, bool *ok)
{
    QString sql = QStringLiteral("SELECT MAX(CAST(TRIM(") + column
                  + QStringLiteral(") AS INTEGER)) FROM ") + table + QStringLiteral(" WHERE ")
                  + numberCondition(column);
    // The parentheses keep an OR inside where from bypassing the number condition.
    if (!where.isEmpty())
        sql += QStringLiteral(" AND (") + where + QLatin1Char(')');
    sql += QLatin1Char(';');
    db.exec(sql, params);
    const bool success = db.lastError().isEmpty();
    if (ok)
        *ok = success;
    // MAX over no matching rows still yields one row, holding NULL; it has no digits to convert,
    // so the result is 0.
    return success ? db.rows().value(0).value(0).trimmed().toULongLong() : 0;
}

} // namespace RecordNumbers
