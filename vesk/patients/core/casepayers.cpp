// The payers stored here, as the importers of cases decide the payer a case names.
#include "casepayers.h"

#include "psqlitedatabase.h"

// Loads the stored payers into memory once, then decides for each case record which of them it
// names. read() must run first: it fixes the column order in which decide() takes its values, and
// decide() itself then needs no database.
bool CasePayers::read(PSQLiteDatabase &db, const QStringList &caseColumns, QString *error)
{
    m_columns = caseColumns;
    m_numberAt = caseColumns.indexOf(QStringLiteral("zahl_nr"));
    m_stored = Platform::PayerReference();
    // Without the payer table m_numberAt stays set, so decide() still asks m_stored, which is then
    // empty.
    if (m_numberAt < 0 || !db.tableExists(QStringLiteral("zahler_2_vesk")))
        return true;
    // Column names from the payer table's own schema: the case's payer columns without "zahl_".
    const QStringList columns = Platform::PayerReference::payerColumns(caseColumns);
    QStringList selected;
    // Names and values are matched by position later, so the SELECT keeps the order of columns;
    // NULL becomes empty text.
    for (const QString &c : columns)
        selected << QStringLiteral("COALESCE(%1,'')").arg(c);
    // Sorted as numbers: as text, 10 would come before 9.
    db.forEachRow(QStringLiteral("SELECT ") + selected.join(QLatin1Char(','))
                      + QStringLiteral(" FROM zahler_2_vesk ORDER BY CAST(nr AS INTEGER);"),
                  {}, [this, &columns](const PSQLiteDatabase::Row &row) {
                      QStringList values;
                      for (int c = 0; c < row.columnCount(); ++c)
                          values << row.value(c);
                      m_stored.take(Platform::PayerIdentity::holderOf(columns, values));
                  });
    if (!db.lastError().isEmpty()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    return true;
}

Platform::PayerReference::Decision CasePayers::decide(const QStringList &values) const
{
    if (m_numberAt < 0)
        return {};
    return m_stored.decide(Platform::PayerReference::holderOfCase(m_columns, values));
}

QString CasePayers::named(const QString &patientNr, const QString &caseNr,
                          const Platform::PayerReference::Decision &decision)
{
    // One arg() call fills both places, so a "%2" within patientNr is not replaced.
    return QStringLiteral("Fall %1/%2: ").arg(patientNr.trimmed(), caseNr.trimmed())
           + decision.message;
}
