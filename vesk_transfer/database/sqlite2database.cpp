// The "SQLite 2" driver over the sqlite3 C API.
#include "sqlite2database.h"

#include "databaseguard.h"

#include "sqlitebind.h"
#include "textencoding.h"

#include <QDebug>
#include <QDir>
#include <QTextCodec>

#include <sqlite3.h>

namespace P5 {

namespace {

// As long as the sqlite3 driver waits for a lock another connection holds.
const int lockWaitMs = 10000;

// Formats one value the way the practice program's database class reads it, so both programs
// see the same texts in the same file.
QByteArray valueText(sqlite3_stmt *st, int col)
{
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_column_int64(st, col);
        const char *decl = sqlite3_column_decltype(st, col);
        if (decl && QByteArray(decl).trimmed().toUpper() == "DATE" && v >= 0 && v <= 99999999)
            return QByteArray::number(v).rightJustified(8, '0');
        return QByteArray::number(v);
    }
    case SQLITE_FLOAT:
        return QByteArray::number(sqlite3_column_double(st, col), 'g', 15);
    default: {
        const char *p = static_cast<const char *>(sqlite3_column_blob(st, col));
        return TextEncoding::upToZero(p, sqlite3_column_bytes(st, col));
    }
    }
}

bool isUtf8(const QByteArray &bytes)
{
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

// The old ISO 8859 library handed text out as the 8-bit bytes the practice program had stored.
// The practice program now stores its texts (among them the binary-encoded PDFs) as UTF-8, so a
// raw TEXT value that is valid UTF-8 and fits into ISO 8859-1 is given back in that 8-bit form;
// anything else keeps its stored bytes.
QByteArray rawText(const QByteArray &stored)
{
    bool ascii = true;
    for (char c : stored) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return stored;
    if (!isUtf8(stored))
        return stored;
    const QString text = QString::fromUtf8(stored);
    for (const QChar ch : text) {
        if (ch.unicode() > 0xff)
            return stored;
    }
    return text.toLatin1();
}

// The old library kept what an ISO 8859-1 statement sent as its own 8-bit text, and both
// programs read it back as the same characters. The sqlite3 API keeps text as UTF-8: the
// characters of ISO 8859-1 (the others became question marks then and do now) are handed to it
// in that form, so the practice program reads them unchanged.
QByteArray libraryBytes(const QString &text, bool utf8)
{
    return utf8 ? text.toUtf8() : QString::fromLatin1(text.toLatin1()).toUtf8();
}

QVariantList libraryValues(const QVariantList &values, bool utf8)
{
    if (utf8)
        return values;
    QVariantList sent = values;
    for (QVariant &v : sent) {
        if (v.type() == QVariant::String && !v.isNull())
            v = QString::fromLatin1(v.toString().toLatin1());
    }
    return sent;
}

// A TEXT value read in ISO 8859-1: what the practice program stored comes as UTF-8 and reads as
// the characters it wrote; bytes that are no UTF-8 (8-bit text of an older writer) are taken
// as ISO 8859-1.
QString isoText(const QByteArray &bytes, bool storedAsText)
{
    if (storedAsText && isUtf8(bytes))
        return QString::fromUtf8(bytes);
    return QString::fromLatin1(bytes);
}

} // namespace

SQLite2Database::SQLite2Database(const QString &fileName)
{
    if (!fileName.isEmpty())
        m_databaseName = QDir::current().absoluteFilePath(fileName);
}

SQLite2Database::~SQLite2Database()
{
    if (m_db)
        sqlite3_close(m_db);
}

QString SQLite2Database::libraryEncoding()
{
    // The sqlite3 API hands out and takes text as UTF-8 whatever the file's own encoding.
    return QStringLiteral("UTF-8");
}

bool SQLite2Database::open(bool readOnly)
{
    if (m_databaseName.isEmpty())
        return false;
    if (m_db)
        close();
    // Opened for reading, a database that is not there (a mistyped path, a share not mounted)
    // is reported as missing: no empty file is left in its place. For writing, the guard shared
    // with the practice program refuses a file that must not be written to (a journal of
    // another state beside it, a damaged file).
    if (!readOnly) {
        m_db = DatabaseGuard::openForWriting(m_databaseName, DatabaseGuard::Missing::Create,
                                             DatabaseGuard::WholeCheck::AtFirstWrite, lockWaitMs,
                                             &m_error);
        if (!m_db)
            qDebug().noquote() << QStringLiteral("ERROR: ") + m_error;
        return m_db != nullptr;
    }
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(m_databaseName.toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                                   nullptr);
    if (rc != SQLITE_OK) {
        m_error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        qDebug().noquote() << QStringLiteral("ERROR: ") + m_error;
        if (db)
            sqlite3_close(db);
        return false;
    }
    // Another program (the practice program, a backup) may hold the file's lock for a moment:
    // wait for it as the sqlite3 driver does instead of failing at once.
    sqlite3_busy_timeout(db, lockWaitMs);
    m_db = db;
    return true;
}

bool SQLite2Database::close()
{
    if (!m_db)
        return true;
    // sqlite3_close refuses (SQLITE_BUSY) while a statement is not finalized.
    if (sqlite3_close(m_db) != SQLITE_OK) {
        m_error = QStringLiteral("ERROR: database did not close.");
        return false;
    }
    m_db = nullptr;
    return true;
}

QString SQLite2Database::failureText(const QString &sql, const QString &message) const
{
    return QStringLiteral("\n-----------ERROR in SQL statement SQLite ----------\n") + sql.left(800)
           + QStringLiteral("\nERROR: ") + message;
}

bool SQLite2Database::execBound(const QString &sql, const QVariantList &values, bool raw,
                                const QString &resultEncoding, const QString &sqlEncoding)
{
    if (!m_db) {
        // Appended on purpose: an earlier failure stays in front.
        m_error += QStringLiteral("ERROR: database is not open.");
        return false;
    }
    m_error.clear();
    clearResult();

    // An empty name means the library's own encoding, which is UTF-8 for the sqlite3 API.
    const bool sqlUtf8 = sqlEncoding.isEmpty() ? TextEncoding::namesUtf8(libraryEncoding())
                                               : TextEncoding::namesUtf8(sqlEncoding);
    const bool resultUtf8 = resultEncoding.isEmpty()
                                ? !libraryEncoding().toLower().contains(QLatin1String("iso"))
                                : TextEncoding::namesUtf8(resultEncoding);
    const QByteArray statementBytes = libraryBytes(sql, sqlUtf8);

    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(m_db, statementBytes.constData(), statementBytes.size(), &st,
                                nullptr);
    if (rc == SQLITE_OK && st)
        rc = bindSqliteValues(st, libraryValues(values, sqlUtf8), true);
    if (rc != SQLITE_OK) {
        m_error = failureText(sql, QString::fromUtf8(sqlite3_errmsg(m_db)));
        qDebug().noquote() << QStringLiteral("--- SQLite2Database::exec() ERROR:") << m_error;
        sqlite3_finalize(st);
        return false;
    }
    // Blanks or a comment only: nothing to run.
    if (!st)
        return true;

    QList<QStringList> rows;
    QList<RawRow> rawRows;
    int stepResult;
    while ((stepResult = sqlite3_step(st)) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(st);
        m_columnCount = columns;
        if (raw) {
            RawRow row;
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                    row << rawText(valueText(st, c));
                else
                    row << valueText(st, c);
            }
            rawRows << row;
        } else {
            QStringList row;
            for (int c = 0; c < columns; ++c) {
                const int type = sqlite3_column_type(st, c);
                if (type == SQLITE_NULL) {
                    row << QString();
                    continue;
                }
                const QByteArray bytes = valueText(st, c);
                if (resultUtf8)
                    row << TextEncoding::decode(bytes.constData(), bytes.size(), true);
                else
                    row << isoText(bytes, type == SQLITE_TEXT);
            }
            rows << row;
        }
    }
    m_rows = rows;
    m_rawRows = rawRows;
    // The names are known also when no row came back; statements without a result have none.
    const int columns = sqlite3_column_count(st);
    m_columnCount = columns;
    for (int c = 0; c < columns; ++c)
        m_columnNames << QString::fromUtf8(sqlite3_column_name(st, c));

    QString stepMessage;
    if (stepResult != SQLITE_DONE)
        stepMessage = QString::fromUtf8(sqlite3_errmsg(m_db));
    rc = sqlite3_finalize(st);
    if (stepResult != SQLITE_DONE || rc != SQLITE_OK) {
        m_error = failureText(sql, stepMessage.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                                         : stepMessage);
        return false;
    }
    m_rowCount = raw ? m_rawRows.size() : m_rows.size();
    return true;
}

QStringList SQLite2Database::tables()
{
    QStringList names;
    if (m_databaseName.isEmpty() || !m_db)
        return names;
    static const char query[] = "SELECT name FROM sqlite_master WHERE type='table';";
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(m_db, query, -1, &st, nullptr) != SQLITE_OK || !st) {
        sqlite3_finalize(st);
        return names;
    }
    int stepResult;
    while ((stepResult = sqlite3_step(st)) == SQLITE_ROW) {
        const char *value = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        if (value && *value)
            names << QString::fromUtf8(value);
    }
    if (sqlite3_finalize(st) != SQLITE_OK || stepResult != SQLITE_DONE) {
        qDebug().noquote() << QStringLiteral("\n-----------ERROR in SQL statement SQLite ----------\n")
                                  + QLatin1String(query) + QStringLiteral("\n");
        qDebug().noquote() << QStringLiteral("ERROR: ") + QString::fromUtf8(sqlite3_errmsg(m_db));
    }
    return names;
}

} // namespace P5
