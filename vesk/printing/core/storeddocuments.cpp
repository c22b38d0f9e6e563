#include "storeddocuments.h"

#include "psqlitedatabase.h"
#include "recordnumbers.h"
#include "sqlitebinary.h"
#include "sqltransaction.h"

#include <QFile>

#include <cstring>
#include <vector>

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

// Whether the text holds only ASCII bytes and the two-byte UTF-8 forms of U+0080..U+00FF (a
// lead byte C2 or C3 followed by a continuation byte): the characters the encoding writes.
// Eight bytes are checked at a time.
bool isLatin1Utf8(const unsigned char *p, int size)
{
    int i = 0;
    unsigned afterLead = 0; // the byte before was a lead byte
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    constexpr quint64 kHigh = 0x8080808080808080ull;
    quint64 carry = 0; // the lead bit of the byte before the word, at bit 7 of byte 0
    quint64 bad = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        const quint64 high = w & kHigh;
        const quint64 bit6 = (w << 1) & kHigh;
        const quint64 lead = high & bit6;  // C0..FF
        const quint64 cont = high & ~bit6; // 80..BF
        // Lead bytes must be C2 or C3: bits 5 to 1 of them read 00001.
        bad |= ((w & 0x3E3E3E3E3E3E3E3Eull) ^ 0x0202020202020202ull) & ((lead >> 7) * 0xFF);
        // A continuation byte right after each lead byte, and only there.
        bad |= ((lead << 8) | carry) ^ cont;
        carry = lead >> 56;
    }
    if (bad)
        return false;
    afterLead = unsigned(carry >> 7);
#endif
    for (; i < size; ++i) {
        const unsigned b = p[i];
        const unsigned lead = b >= 0xC0;
        if ((lead && (b & 0xFE) != 0xC2) || unsigned((b & 0xC0) == 0x80) != afterLead)
            return false;
        afterLead = lead;
    }
    return !afterLead;
}

// The stored text of an encoded document back to its bytes: the column holds the characters of
// SQLite's binary-to-text encoding (ISO 8859-1) as UTF-8, so each character is taken from its
// UTF-8 form and decoded at once (the decoder of sqlitebinary.h, fused with the character
// conversion). utf8 must be followed by a zero byte, as SQLite's texts are. Once the text is
// known to hold only the encoding's characters, the bytes are walked one by one: a lead byte
// writes nothing (C3 adds 0x40 to the continuation byte after it), so no step waits for the
// length of the one before. Writes at most size bytes to dst; returns the byte count, or -1 for
// text the encoder cannot have written.
int decodeStoredText(const unsigned char *utf8, int size, unsigned char *dst)
{
    if (size < 1 || !isLatin1Utf8(utf8, size))
        return -1;
    const unsigned char *p = utf8;
    const unsigned char *const end = utf8 + size;
    // The offset character.
    unsigned e = p[0];
    if (e >= 0x80) {
        e = ((e & 0x03) << 6) | (p[1] & 0x3F);
        p += 2;
    } else {
        p += 1;
    }
    if (e == 0)
        return -1;
    unsigned char *out = dst;
    unsigned afterC3 = 0;
    while (p < end) {
        const unsigned b = *p++;
        if (b == 1) {
            // An escape: the next character is 1, 2 or 3 (the zero after the text is none).
            const unsigned code = *p++;
            if (code < 1 || code > 3)
                return -1;
            *out++ = static_cast<unsigned char>((code == 1 ? 0u : code == 2 ? 1u : unsigned('\'')) + e);
            continue;
        }
        *out = static_cast<unsigned char>(b + (afterC3 << 6) + e);
        out += unsigned((b & 0xFE) != 0xC2);
        afterC3 = b == 0xC3;
    }
    if (p != end)
        return -1;
    return int(out - dst);
}

QString columnText(sqlite3_stmt *st, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, column)),
                             sqlite3_column_bytes(st, column));
}

} // namespace

bool forEachDocument(PSQLiteDatabase *db, const QStringList &numbers, const QList<int> &kinds,
                     const DocumentSink &sink)
{
    QList<int> distinct;
    for (int k : kinds) {
        if (isKind(k) && !distinct.contains(k))
            distinct << k;
    }
    if (!db)
        return false;
    if (numbers.isEmpty() || distinct.isEmpty())
        return true;

    // The documents are read on a handle of their own straight from SQLite: going through the
    // connection's text results would convert every document three times (benchmark).
    sqlite3 *handle = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(db->databaseName()).constData(), &handle,
                        SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        return false;
    }
    sqlite3_busy_timeout(handle, 5000);
    bool ok = true;
    // 1. Where each invoice's row is: r_pdf_vesk has no index on nr, so the rows of all numbers
    //    are found in a few passes over the table's leaf pages (the documents themselves lie in
    //    overflow pages, which these passes do not touch). The first row of a number counts.
    QHash<QString, sqlite3_int64> rowOf;
    const int group = 500;
    for (int from = 0; ok && from < numbers.size(); from += group) {
        const int count = qMin(group, int(numbers.size()) - from);
        QByteArray sql = "SELECT rowid,nr FROM r_pdf_vesk WHERE nr IN (";
        for (int i = 0; i < count; ++i)
            sql += i ? ",?" : "?";
        sql += ") ORDER BY rowid;";
        sqlite3_stmt *st = nullptr;
        ok = sqlite3_prepare_v2(handle, sql.constData(), -1, &st, nullptr) == SQLITE_OK;
        for (int i = 0; ok && i < count; ++i) {
            const QByteArray n = numbers.at(from + i).toUtf8();
            sqlite3_bind_text(st, i + 1, n.constData(), n.size(), SQLITE_TRANSIENT);
        }
        int rc = SQLITE_DONE;
        while (ok && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            const QString number = columnText(st, 1);
            if (!rowOf.contains(number))
                rowOf.insert(number, sqlite3_column_int64(st, 0));
        }
        ok = ok && rc == SQLITE_DONE;
        sqlite3_finalize(st);
    }

    // 2. Each invoice's row by its rowid, in the order asked for; each document decoded into
    //    one buffer that is reused, and handed on at once.
    QByteArray sql = "SELECT seiten";
    for (int k : distinct)
        sql += QByteArray(",") + lengthColumn(k) + ',' + dataColumn(k);
    sql += " FROM r_pdf_vesk WHERE rowid = ?;";
    sqlite3_stmt *st = nullptr;
    ok = ok && sqlite3_prepare_v2(handle, sql.constData(), -1, &st, nullptr) == SQLITE_OK;
    std::vector<unsigned char> buffer;
    for (int i = 0; ok && i < numbers.size(); ++i) {
        const auto row = rowOf.constFind(numbers.at(i));
        if (row == rowOf.constEnd())
            continue;
        sqlite3_bind_int64(st, 1, row.value());
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            StreamedDocument doc;
            doc.position = i;
            doc.number = numbers.at(i);
            doc.pages = columnText(st, 0);
            bool go = true;
            for (int j = 0; go && j < kinds.size(); ++j) {
                const int column = distinct.indexOf(kinds.at(j));
                if (column < 0)
                    continue;
                const unsigned char *text = sqlite3_column_text(st, 2 + 2 * column);
                const int size = sqlite3_column_bytes(st, 2 + 2 * column);
                if (!text || size <= 0)
                    continue; // nothing stored for this kind
                const int length = sqlite3_column_int(st, 1 + 2 * column);
                if (buffer.size() < size_t(size))
                    buffer.resize(size_t(size));
                const int n = decodeStoredText(text, size, buffer.data());
                doc.kind = kinds.at(j);
                doc.corrupt = n <= 0;
                doc.data = reinterpret_cast<const char *>(buffer.data());
                doc.size = doc.corrupt ? 0 : (length > 0 && length < n ? length : n);
                go = sink(doc);
            }
            if (!go) {
                sqlite3_reset(st);
                break;
            }
        } else if (rc != SQLITE_DONE) {
            ok = false;
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(handle);
    return ok;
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
    return static_cast<qint64>(
        RecordNumbers::largest(*db, QStringLiteral("r_pdf_vesk"), QStringLiteral("nr")));
}

QList<qint64> storedNumbers(PSQLiteDatabase *db, bool *ok)
{
    db->exec(QStringLiteral("SELECT DISTINCT CAST(TRIM(nr) AS INTEGER) AS n FROM r_pdf_vesk WHERE ")
             + RecordNumbers::numberCondition(QStringLiteral("nr")) + QStringLiteral(" ORDER BY n;"));
    const bool success = db->lastError().isEmpty();
    if (ok)
        *ok = success;
    QList<qint64> out;
    if (!success)
        return out;
    const auto rows = db->rows();
    out.reserve(rows.size());
    for (const auto &row : rows)
        out << row.value(0).trimmed().toLongLong();
    return out;
}

} // namespace StoredDocuments
