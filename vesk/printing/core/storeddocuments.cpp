#include "storeddocuments.h"

#include "psqlitedatabase.h"
#include "sqlitebinary.h"
#include "sqltransaction.h"

namespace StoredDocuments {

namespace {

struct KindInfo {
    const char *lengthColumn;
    const char *dataColumn;
    const char *text;
    const char *filePart;
};

const KindInfo kKinds[] = {
    {"orig_esr_len", "orig_esr_pdf", ", Original mit ESR, ", "A_original_esr"},
    {"kopie_esr_len", "kopie_esr_pdf", ", Kopie/R\xc3\xbc" "ckf.beleg mit ESR, ", "B_kopie_esr"},
    {"ez_len", "ez_pdf", ", Einzahlungsschein, ", "C_ez"},
    {"orig_len", "orig_pdf", ", Original ohne ESR, ", "A_original"},
    {"kopie_len", "kopie_pdf", ", Kopie/R\xc3\xbc" "ckf.beleg ohne ESR, ", "B_kopie"},
};

} // namespace

bool isKind(int kind)
{
    return kind >= 0 && kind <= 4;
}

const char *lengthColumn(int kind)
{
    return isKind(kind) ? kKinds[kind].lengthColumn : nullptr;
}

const char *dataColumn(int kind)
{
    return isKind(kind) ? kKinds[kind].dataColumn : nullptr;
}

QString kindText(int kind)
{
    return isKind(kind) ? QString::fromUtf8(kKinds[kind].text) : QString();
}

QString fileNamePart(int kind)
{
    return isKind(kind) ? QString::fromLatin1(kKinds[kind].filePart) : QString();
}

QString pageText(const QString &pages)
{
    bool ok = false;
    const int n = pages.trimmed().toInt(&ok);
    if (!ok || n <= 1)
        return QStringLiteral("1 Seite");
    return QString::number(n) + QStringLiteral(" Seiten");
}

QString pagesOfKind(int kind, const QString &storedPages)
{
    return kind == Slip ? QStringLiteral("1") : storedPages;
}

QString jobTitle(const QString &number, int kind, const QString &storedPages)
{
    return QStringLiteral("Rechnung Nr. ") + number + kindText(kind)
           + pageText(pagesOfKind(kind, storedPages));
}

QString fileName(const QString &number, int kind, const QString &storedPages)
{
    QString pages = pagesOfKind(kind, storedPages).trimmed();
    if (pages.isEmpty())
        pages = QStringLiteral("1");
    return QStringLiteral("R") + number.rightJustified(6, QLatin1Char('0')) + QLatin1Char('_')
           + fileNamePart(kind) + QLatin1Char('_') + pages + QStringLiteral("S.pdf");
}

int kindOfItem(const QString &item)
{
    const QString lower = item.toLower();
    const bool plus = item.contains(QLatin1Char('+'));
    if (lower.contains(QLatin1String("orig")))
        return plus ? OriginalEsr : Original;
    for (const char *copy : {"kopie", "copy", "copie", "copia"}) {
        if (lower.contains(QLatin1String(copy)))
            return plus ? CopyEsr : Copy;
    }
    if (lower.contains(QLatin1String("ez")))
        return Slip;
    return -1;
}

namespace {

QList<int> kindsOf(const QStringList &items)
{
    QList<int> kinds;
    for (const QString &item : items) {
        const int k = kindOfItem(item);
        if (k >= 0)
            kinds << k;
    }
    return kinds;
}

} // namespace

QList<int> kindsOfCaption(const QString &caption)
{
    return kindsOf(caption.split(QStringLiteral(" / "), Qt::SkipEmptyParts));
}

QList<int> kindsOfPreset(const QString &preset)
{
    return kindsOf(preset.split(QLatin1Char(','), Qt::SkipEmptyParts));
}

QList<int> kindsOfChoice(const QString &documentChoice, const QString &referenceChoice)
{
    const bool withRef = referenceChoice == QLatin1String("Mit Ref.nummer");
    const int orig = withRef ? OriginalEsr : Original;
    const int copy = withRef ? CopyEsr : Copy;
    if (documentChoice == QLatin1String("Ganze Rechnung mit EZ"))
        return {orig, copy, Slip};
    if (documentChoice == QLatin1String("Ganze Rechnung ohne EZ"))
        return {orig, copy};
    if (documentChoice == QLatin1String("Nur Original"))
        return {orig};
    if (documentChoice == QString::fromUtf8("Nur Kopie/R\xc3\xbc" "ckf.beleg"))
        return {copy};
    if (documentChoice == QLatin1String("Nur Einzahlungsschein (EZ)"))
        return {Slip};
    return kindsOfPreset(documentChoice);
}

Document load(PSQLiteDatabase *db, const QString &number, int kind)
{
    Document doc;
    if (!db || !isKind(kind))
        return doc;
    const QString sql = QStringLiteral("SELECT %1,%2,seiten FROM r_pdf_vesk WHERE nr = ?;")
                            .arg(QLatin1String(lengthColumn(kind)), QLatin1String(dataColumn(kind)));
    if (db->exec(sql, {number}) < 1)
        return doc;
    const QStringList row = db->rows().value(0);
    doc.found = true;
    doc.pages = row.value(2);
    const QString data = row.value(1);
    if (data.isEmpty())
        return doc;
    bool ok = false;
    QByteArray bytes = sqliteDecodeBinary(data, &ok);
    if (!ok || bytes.isEmpty())
        return doc;
    bool lenOk = false;
    const int length = row.value(0).trimmed().toInt(&lenOk);
    if (lenOk && length > 0 && length < bytes.size())
        bytes.truncate(length);
    doc.pdf = bytes;
    doc.valid = true;
    return doc;
}

bool markPrinted(PSQLiteDatabase *db, const QString &number, QString *error)
{
    SqlTransaction transaction(db);
    db->exec(QStringLiteral("UPDATE r_vesk SET protect = '1' WHERE nr = ? AND "
                            "(protect IS NULL OR protect = '0' OR protect = '');"),
             {number});
    if (db->lastError().isEmpty())
        db->exec(QStringLiteral("UPDATE r_vesk SET protect = '3' WHERE nr = ? AND protect = '2';"),
                 {number});
    const QString failure = db->lastError();
    if (!failure.isEmpty() || !transaction.commit()) {
        if (error)
            *error = failure.isEmpty() ? db->lastError() : failure;
        return false;
    }
    return true;
}

qint64 highestStoredNumber(PSQLiteDatabase *db)
{
    if (db->exec(QStringLiteral("SELECT MAX(CAST(nr AS INTEGER)) FROM r_pdf_vesk;")) < 1)
        return 0;
    return db->rows().value(0).value(0).toLongLong();
}

} // namespace StoredDocuments
