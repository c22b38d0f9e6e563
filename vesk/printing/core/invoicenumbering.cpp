// Invoice numbering.
#include "invoicenumbering.h"

#include "esrreference.h"
#include "psqlitedatabase.h"
#include "storeddocuments.h"

namespace InvoiceNumbering {

namespace {

// Below this many candidates the rest of the numbers is read and walked here; the first range
// counted has this size.
constexpr qint64 kNumberingWalkedRest = 64;

// The first number above used (a stored number) that no stored invoice uses; used itself when a
// statement fails, as the numbering counts a failing statement as an empty table.
//
// Every number of [used, lo) is stored, and the answer lies in [lo, end]: end starts as the
// highest stored number + 1, or used + the row count where that is lower (that many rows cannot
// use more numbers). The distinct numbers of a range starting at lo are counted in the number
// index: a full range moves lo past it, else the gap lies in it. The ranges double while they are
// full, then [lo, end] is halved: the search reads a few times as many index entries as lie
// between used and the gap, in a few dozen statements, with no lookup per entry.
qint64 numberingFirstFreeAbove(PSQLiteDatabase *db, qint64 used)
{
    db->exec(QStringLiteral("SELECT MAX(CAST(nr AS INTEGER)) FROM r_pdf_vesk;"));
    const qint64 highest = db->rows().value(0).value(0).toLongLong();
    if (!db->lastError().isEmpty())
        return used;
    db->exec(QStringLiteral("SELECT COUNT(*) FROM r_pdf_vesk;"));
    const qint64 rows = db->rows().value(0).value(0).toLongLong();
    if (!db->lastError().isEmpty())
        return used;
    qint64 lo = used + 1;
    qint64 end = highest < used + rows ? highest + 1 : used + rows;
    qint64 step = kNumberingWalkedRest;
    bool widening = true;
    while (end - lo >= kNumberingWalkedRest) {
        const qint64 mid = widening ? qMin(lo + step - 1, end - 1) : lo + (end - lo) / 2;
        db->exec(QStringLiteral("SELECT COUNT(DISTINCT CAST(nr AS INTEGER)) FROM r_pdf_vesk "
                                "WHERE CAST(nr AS INTEGER) BETWEEN ? AND ?;"),
                 QVariantList{QVariant(qlonglong(lo)), QVariant(qlonglong(mid))});
        if (!db->lastError().isEmpty())
            return used;
        if (db->rows().value(0).value(0).toLongLong() == mid - lo + 1) {
            lo = mid + 1;
            step *= 2;
        } else {
            end = mid;
            widening = false;
        }
    }
    db->exec(QStringLiteral("SELECT DISTINCT CAST(nr AS INTEGER) FROM r_pdf_vesk "
                            "WHERE CAST(nr AS INTEGER) BETWEEN ? AND ? ORDER BY 1;"),
             QVariantList{QVariant(qlonglong(lo)), QVariant(qlonglong(end))});
    if (!db->lastError().isEmpty())
        return used;
    qint64 next = lo;
    for (const QStringList &row : db->rows()) {
        if (row.value(0).toLongLong() != next)
            break;
        ++next;
    }
    return next;
}

} // namespace

namespace {

// The number refused when the reference cannot carry it whole.
Result fittingReference(Result r, const QString &startSetting)
{
    if (r.number.isEmpty() || Esr::invoiceNumberFitsReference(r.number))
        return r;
    r.error = QStringLiteral("Die Rechnungsnummer %1 hat mehr als 8 Stellen: die ESR-Referenznummer "
                             "trägt höchstens %2, eine längere Nummer würde gekürzt und könnte einer "
                             "anderen Rechnung gehören. Es wurde keine Rechnung erstellt.\n"
                             "Bitte korrigieren Sie die Einstellung [Rechnung] Nummer (\"%3\").")
                  .arg(r.number, QString::number(Esr::kMostReferenceInvoiceNumber), startSetting);
    r.number.clear();
    return r;
}

Result nextNumber(PSQLiteDatabase *db, const QString &startSetting)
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
    // A used start: the first number above it that no invoice uses.
    db->exec(QStringLiteral("SELECT 1 FROM r_pdf_vesk WHERE CAST(nr AS INTEGER) = ? LIMIT 1;"),
             QVariantList{QVariant(qlonglong(start))});
    if (db->rowCount() == 0) {
        r.number = QString::number(start);
        return r;
    }
    r.number = QString::number(numberingFirstFreeAbove(db, qint64(start)));
    return r;
}

} // namespace

Result next(PSQLiteDatabase *db, const QString &startSetting)
{
    return fittingReference(nextNumber(db, startSetting), startSetting);
}

} // namespace InvoiceNumbering
