// Invoice numbering.
#include "invoicenumbering.h"

#include "psqlitedatabase.h"
#include "storeddocuments.h"

namespace InvoiceNumbering {

Result next(PSQLiteDatabase *db, const QString &startSetting)
{
    Result r;
    const QString s = startSetting.trimmed();
    if (s.isEmpty() || s == QLatin1String("auto")) {
        const qulonglong highest
            = qulonglong(qMax<qint64>(0, StoredDocuments::highestStoredNumber(db)));
        r.number = QString::number(highest + 1);
        return r;
    }
    bool ok = false;
    const qulonglong start = s.toULongLong(&ok);
    if (!ok || start < 1 || start > 0xFFFFFFFFull) {
        r.error = QStringLiteral("Die Startnummer der Rechnungen \"") + startSetting
                  + QStringLiteral("\" ist ungültig: sie muss eine Zahl ab 1 oder \"auto\" sein.\n"
                                   "Bitte korrigieren Sie die Einstellung [Rechnung] Nummer.");
        return r;
    }
    // The first stored number at or above the start whose successor is not stored ends the run
    // of used numbers that begins at the start; one row comes back instead of all of them.
    db->exec(QStringLiteral("SELECT 1 FROM r_pdf_vesk WHERE CAST(nr AS INTEGER) = ? LIMIT 1;"),
             QVariantList{QVariant(qlonglong(start))});
    if (db->rowCount() == 0) {
        r.number = QString::number(start);
        return r;
    }
    // Walked in the order of the number index, each successor looked up in it: the walk stops at
    // the first gap.
    db->exec(QStringLiteral(
                 "SELECT CAST(a.nr AS INTEGER) FROM r_pdf_vesk a WHERE CAST(a.nr AS INTEGER) >= ? "
                 "AND NOT EXISTS (SELECT 1 FROM r_pdf_vesk b WHERE CAST(b.nr AS INTEGER) = "
                 "CAST(a.nr AS INTEGER) + 1) ORDER BY CAST(a.nr AS INTEGER) LIMIT 1;"),
             QVariantList{QVariant(qlonglong(start))});
    const QString last = db->rows().value(0).value(0);
    r.number = last.isEmpty() ? QString::number(start) : QString::number(last.toULongLong() + 1);
    return r;
}

} // namespace InvoiceNumbering
