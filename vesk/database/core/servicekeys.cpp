// Keys of the open service rows.
#include "servicekeys.h"

#include "psqlitedatabase.h"

#include <QHash>
#include <QSet>

namespace ServiceKeys {

QString indexName()
{
    return QStringLiteral("idx_rechpos_1_vesk_key");
}

// The highest key is compared as a number, so 10 ranks above 9. A case holding 3 and 7 gives 8. A
// case without rows has a NULL maximum, which reads as 0 and gives 1, and qMax does the same for a
// negative maximum.
qint64 next(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr)
{
    // Read straight away: the next statement on the connection clears the result.
    const QStringList row = db.firstRow(
        QStringLiteral("SELECT MAX(CAST(i AS INTEGER)) FROM rechpos_1_vesk WHERE k_nr = ? AND "
                       "k_f_nr = ?;"),
        {patientNr, caseNr});
    // Without this check a failed read could pass for a case without rows and hand out key 1.
    if (!db.lastError().isEmpty())
        return -1;
    return qMax<qint64>(0, row.value(0).toLongLong()) + 1;
}

bool mend(PSQLiteDatabase &db, int *mended)
{
    struct Row
    {
        qint64 rowid;
        QString kase;
        QString key;
    };
    QList<Row> rows;
    // Filled from all rows before any key is given out, so a new key cannot collide with one that
    // a later row still holds. With the keys 1, 1, text '4' and 2 in one case, the highest whole
    // key is 2: the second row gets 3, the third 4, and the last keeps 2.
    QHash<QString, qint64> highest;
    // typeof tells a stored whole number from a text that merely reads as one ('01', '1.0'),
    // which the unique index would take for another key.
    db.forEachRow(QStringLiteral("SELECT rowid, k_nr, k_f_nr, i, typeof(i) FROM rechpos_1_vesk "
                                 "ORDER BY rowid;"),
                  {}, [&rows, &highest](const PSQLiteDatabase::Row &r) {
                      const QString kase = r.value(1) + QLatin1Char('|') + r.value(2);
                      const bool whole = r.value(4) == QLatin1String("integer");
                      const QString key = whole ? r.value(3) : QString();
                      rows.append({r.value(0).toLongLong(), kase, key});
                      if (whole)
                          highest[kase] = qMax(highest.value(kase), r.value(3).toLongLong());
                  });
    if (!db.lastError().isEmpty())
        return false;
    QSet<QString> taken;
    int count = 0;
    for (const Row &row : rows) {
        const bool usable = !row.key.isEmpty() && row.key.toLongLong() > 0;
        const QString mark = row.kase + QLatin1Char('|') + row.key;
        if (usable && !taken.contains(mark)) {
            taken.insert(mark);
            continue;
        }
        // A case without a positive whole key starts from 0 here, so its first new key is 1.
        const qint64 key = ++highest[row.kase];
        taken.insert(row.kase + QLatin1Char('|') + QString::number(key));
        db.exec(QStringLiteral("UPDATE rechpos_1_vesk SET i = ? WHERE rowid = ?;"),
                {key, row.rowid});
        // Rows updated before the failure keep their new keys until the caller rolls back, and
        // *mended is left untouched.
        if (!db.lastError().isEmpty())
            return false;
        ++count;
    }
    if (mended)
        *mended = count;
    return true;
}

} // namespace ServiceKeys
