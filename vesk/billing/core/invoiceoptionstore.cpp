// Stored invoice options.
#include "invoiceoptionstore.h"

#include "psqlitedatabase.h"

namespace InvoiceOptionStore {

QString entrySeparator()
{
    return QStringLiteral("\n\u00a3\u00a3\u00a3\n");
}

QString entry(const QString &key, const QString &kind, const QString &value)
{
    return key + QLatin1Char('\t') + kind + QLatin1Char('\t') + value;
}

QString valueOf(const QString &optionText, const QString &key)
{
    if (!optionText.contains(QStringLiteral("\u00a3\u00a3\u00a3")))
        return QString();
    for (const QString &record : optionText.split(entrySeparator())) {
        const QStringList fields = record.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (fields.value(0) == key)
            return fields.value(2);
    }
    return QString();
}

QString latestForCase(PSQLiteDatabase *db, const QString &patientNr, const QString &caseNr)
{
    db->exec(QStringLiteral("SELECT nr,opt FROM r_opt_vesk WHERE pat_nr = ? AND pat_fallnr = ?;"),
             {patientNr, caseNr});
    qlonglong best = -1;
    QString text;
    for (const QStringList &row : db->rows()) {
        const qlonglong nr = row.value(0).toLongLong(); // no number reads as 0
        if (nr >= best) {
            best = nr;
            text = row.value(1);
        }
    }
    return text;
}

QString forInvoice(PSQLiteDatabase *db, const QString &number, const QString &patientNr,
                   const QString &caseNr)
{
    db->exec(QStringLiteral("SELECT opt FROM r_opt_vesk WHERE nr = ? AND pat_nr = ? AND pat_fallnr = ?;"),
             {number, patientNr, caseNr});
    const QList<QStringList> rows = db->rows();
    return rows.isEmpty() ? QString() : rows.last().value(0);
}

bool storeForInvoice(PSQLiteDatabase *db, const QString &number, const QString &patientNr,
                     const QString &caseNr, const QString &optionText, QString *error)
{
    const QVariantList key{number, patientNr, caseNr};
    db->exec(QStringLiteral("SELECT nr FROM r_opt_vesk WHERE nr = ? AND pat_nr = ? AND pat_fallnr = ?;"),
             key);
    if (db->lastError().isEmpty() && db->rowCount() > 0)
        db->exec(QStringLiteral("UPDATE r_opt_vesk SET opt = ? WHERE nr = ? AND pat_nr = ? AND pat_fallnr = ?;"),
                 QVariantList{optionText} + key);
    else
        db->exec(QStringLiteral("INSERT INTO r_opt_vesk (nr,opt,pat_nr,pat_fallnr) VALUES (?,?,?,?);"),
                 {number, optionText, patientNr, caseNr});
    if (error)
        *error = db->lastError();
    return db->lastError().isEmpty();
}

bool storeForPreview(PSQLiteDatabase *db, const QString &patientNr, const QString &caseNr,
                     const QString &optionText, QString *error)
{
    return storeForInvoice(db, QStringLiteral("0"), patientNr, caseNr, optionText, error);
}

} // namespace InvoiceOptionStore
