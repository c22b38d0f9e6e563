#include "storeddocuments.h"

#include "psqlitedatabase.h"
#include "sqlitebinary.h"
#include "sqltransaction.h"

#include <QFile>

#include <sqlite3.h>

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

namespace {

// The document of one kind from the row values: length text, data text, pages.
Document documentFrom(const QString &lengthText, const QString &data, const QString &pages)
{
    Document doc;
    doc.found = true;
    doc.pages = pages;
    if (data.isEmpty())
        return doc;
    bool ok = false;
    QByteArray bytes = sqliteDecodeBinary(data, &ok);
    if (!ok || bytes.isEmpty())
        return doc;
    bool lenOk = false;
    const int length = lengthText.trimmed().toInt(&lenOk);
    if (lenOk && length > 0 && length < bytes.size())
        bytes.truncate(length);
    doc.pdf = bytes;
    doc.valid = true;
    return doc;
}

} // namespace

namespace {

// The stored text of an encoded document back to its bytes in one pass: the column holds the
// characters of SQLite's binary-to-text encoding (ISO 8859-1) as UTF-8, so each character is
// taken from its UTF-8 form and decoded at once (the decoder of sqlitebinary.h, fused with the
// character conversion). Returns false for text the encoder cannot have written.
bool decodeStoredText(const unsigned char *utf8, int size, int storedLength, QByteArray *out)
{
    const unsigned char *p = utf8;
    const unsigned char *const end = utf8 + size;
    auto next = [&p, end](int *c) {
        if (p >= end)
            return false;
        const unsigned char b = *p++;
        if (b < 0x80) {
            *c = b;
            return true;
        }
        if ((b != 0xC2 && b != 0xC3) || p >= end)
            return false;
        *c = ((b & 0x03) << 6) | (*p++ & 0x3F);
        return true;
    };
    int e = 0;
    if (!next(&e) || e == 0)
        return false;
    out->resize(size);
    unsigned char *dst = reinterpret_cast<unsigned char *>(out->data());
    int n = 0;
    int c = 0;
    while (next(&c)) {
        if (c == 1) {
            int code = 0;
            if (!next(&code))
                return false;
            if (code == 1)
                c = 0;
            else if (code == 2)
                c = 1;
            else if (code == 3)
                c = '\'';
            else
                return false;
        }
        dst[n++] = static_cast<unsigned char>((c + e) & 0xff);
    }
    if (p != end)
        return false;
    out->resize(storedLength > 0 && storedLength < n ? storedLength : n);
    return true;
}

} // namespace

QHash<QString, QHash<int, Document>> loadMany(PSQLiteDatabase *db, const QStringList &numbers,
                                              const QList<int> &kinds)
{
    QHash<QString, QHash<int, Document>> out;
    QList<int> distinct;
    for (int k : kinds) {
        if (isKind(k) && !distinct.contains(k))
            distinct << k;
    }
    if (!db || numbers.isEmpty() || distinct.isEmpty())
        return out;
    QString columns = QStringLiteral("nr,seiten");
    for (int k : distinct)
        columns += QLatin1Char(',') + QLatin1String(lengthColumn(k)) + QLatin1Char(',')
                   + QLatin1String(dataColumn(k));
    QStringList marks;
    for (int i = 0; i < numbers.size(); ++i)
        marks << QStringLiteral("?");
    const QByteArray sql = (QStringLiteral("SELECT ") + columns
                            + QStringLiteral(" FROM r_pdf_vesk WHERE nr IN (")
                            + marks.join(QLatin1Char(',')) + QStringLiteral(");"))
                               .toUtf8();

    // The documents are read on a handle of their own straight from SQLite: going through the
    // connection's text results would convert every document three times (benchmark).
    sqlite3 *handle = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(db->databaseName()).constData(), &handle,
                        SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        return out;
    }
    sqlite3_busy_timeout(handle, 5000);
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
        for (int i = 0; i < numbers.size(); ++i) {
            const QByteArray n = numbers.at(i).toUtf8();
            sqlite3_bind_text(st, i + 1, n.constData(), n.size(), SQLITE_TRANSIENT);
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString number = QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
            if (out.contains(number))
                continue; // the first row of a number counts, as with a single query
            const QString pages = QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(st, 1)), sqlite3_column_bytes(st, 1));
            QHash<int, Document> &docs = out[number];
            for (int i = 0; i < distinct.size(); ++i) {
                Document doc;
                doc.found = true;
                doc.pages = pages;
                const int length = sqlite3_column_int(st, 2 + 2 * i);
                const unsigned char *text = sqlite3_column_text(st, 3 + 2 * i);
                const int size = sqlite3_column_bytes(st, 3 + 2 * i);
                if (text && size > 0 && decodeStoredText(text, size, length, &doc.pdf))
                    doc.valid = !doc.pdf.isEmpty();
                if (!doc.valid)
                    doc.pdf.clear();
                docs.insert(distinct.at(i), doc);
            }
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(handle);
    return out;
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
    return documentFrom(row.value(0), row.value(1), row.value(2));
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
