// The SQLite 3 driver over the sqlite3 C API.
#include "sqlite3database.h"

#include "databaseguard.h"

#include "sqlitebind.h"
#include "textencoding.h"

#include <QDebug>
#include <QDir>

#include <sqlite3.h>

namespace P5 {

namespace {

// Milliseconds, so ten seconds. Applied to the main connection as well as to the short-lived one
// that reads the catalogue.
const int busyTimeoutMs = 10000;

// sqlite3 hands back a null pointer where there is no text, for example the origin name of a
// computed column or a NULL value; that becomes a null QString.
QString utf8Text(const char *p)
{
    return p ? QString::fromUtf8(p) : QString();
}

} // namespace

// The path is made absolute here, so a later change of the working directory does not move the
// database. An empty name stays empty, and open() and catalogueNames() then give up early.
SQLite3Database::SQLite3Database(const QString &fileName)
{
    if (!fileName.isEmpty())
        m_databaseName = QDir::current().absoluteFilePath(fileName);
}

SQLite3Database::~SQLite3Database()
{
    close();
}

bool SQLite3Database::open(bool readOnly)
{
    if (m_databaseName.isEmpty())
        return false;
    if (m_open)
        close();
    // A process-wide setting: the catalogue connections share the cache with this one.
    sqlite3_enable_shared_cache(1);
    // For writing, the guard shared with the practice program refuses a file that must not be
    // written to (a journal of another state beside it, a damaged file).
    if (!readOnly) {
        // Kept apart from m_error so that the message can be wrapped with the prefix and the path.
        QString refusal;
        m_db = DatabaseGuard::openForWriting(m_databaseName, DatabaseGuard::Missing::Create,
                                             DatabaseGuard::WholeCheck::AtFirstWrite, busyTimeoutMs,
                                             &refusal);
        m_open = m_db != nullptr;
        if (!m_open)
            m_error = QStringLiteral("ERROR: Can't open database: ") + refusal
                      + QStringLiteral("\nPath: ") + m_databaseName;
        return m_open;
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(m_databaseName.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        m_error = QStringLiteral("ERROR: Can't open database: ")
                  + (db ? utf8Text(sqlite3_errmsg(db)) : QStringLiteral("out of memory"))
                  + QStringLiteral("\nPath: ") + m_databaseName;
        // A failed open normally still yields a handle that has to be released. It is null only
        // when memory ran out, and closing null does nothing.
        sqlite3_close(db);
        m_db = nullptr;
        m_open = false;
        return false;
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    m_db = db;
    m_open = true;
    return true;
}

// Calling this without a connection returns false and sets m_error, unlike the SQLite 2 driver,
// which reports success.
bool SQLite3Database::close()
{
    if (!m_db) {
        m_error = QStringLiteral("Not closed. No connection.");
        return false;
    }
    if (!m_open) {
        m_error = QStringLiteral("Not closed.");
        return false;
    }
    // Has to come before sqlite3_close, which refuses with SQLITE_BUSY while a statement is still
    // prepared.
    if (m_statement) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
    // On refusal the handle and m_open stay as they are, so the connection remains usable and
    // close() can be tried again.
    if (sqlite3_close(m_db) != SQLITE_OK) {
        m_error = QStringLiteral("ERROR: ") + utf8Text(sqlite3_errmsg(m_db));
        return false;
    }
    m_db = nullptr;
    m_open = false;
    return true;
}

// Prepares, binds and steps one statement, collecting the rows as text or, with raw, as bytes. The
// two early refusals leave the previous result in place; past them it is cleared, whatever the
// outcome. Every later return leaves m_statement null.
bool SQLite3Database::execBound(const QString &sql, const QVariantList &values, bool raw,
                                const QString &resultEncoding, const QString &sqlEncoding)
{
    if (sql.isEmpty()) {
        m_error = QStringLiteral("ERROR: SQL statement is empty.");
        return false;
    }
    if (!m_db || !m_open) {
        m_error = QStringLiteral("ERROR: Database connection was closed when sending SQL statement.");
        return false;
    }
    const bool sqlUtf8 = sqlEncoding.isEmpty() || TextEncoding::namesUtf8(sqlEncoding);
    // Names that are neither empty nor UTF-8 ("iso8859", "latin1") read ISO 8859-1, as the
    // SQLite 2 driver does.
    const bool resultUtf8 = resultEncoding.isEmpty() || TextEncoding::namesUtf8(resultEncoding);
    const QByteArray statementBytes = TextEncoding::encode(sql, sqlUtf8);

    // No tail pointer is passed, so only the first statement of the text is compiled and the rest
    // is ignored.
    int rc = sqlite3_prepare_v2(m_db, statementBytes.constData(), statementBytes.size(),
                                &m_statement, nullptr);
    if (rc == SQLITE_OK && m_statement)
        rc = bindSqliteValues(m_statement, values, sqlUtf8);

    // Clearing after prepare and bind loses nothing: the message for a failed rc is kept by the
    // connection and fetched below.
    m_error.clear();
    clearResult();
    m_columnInfos.clear();

    if (rc != SQLITE_OK) {
        m_error = QStringLiteral("\n-----------ERROR in SQL statement SQLite3 ----------\n") + sql
                  + QStringLiteral("\nERROR: ") + utf8Text(sqlite3_errmsg(m_db));
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        return false;
    }
    // Blanks or a comment only: nothing to run.
    if (!m_statement)
        return true;

    // The first step stands outside the loop because the columns are described once, before any
    // row is read. Codes such as SQLITE_BUSY or SQLITE_CONSTRAINT pass this check and the loop,
    // and are reported after the finalize.
    int step = sqlite3_step(m_statement);
    if (step == SQLITE_ERROR) {
        m_error = QStringLiteral("ERROR: ") + utf8Text(sqlite3_errmsg(m_db));
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        return false;
    }
    // Without a row no column names or types are collected, so an empty SELECT leaves both lists
    // empty.
    if (step == SQLITE_ROW) {
        m_columnCount = sqlite3_column_count(m_statement);
        for (int c = 0; c < m_columnCount; ++c) {
            ColumnInfo info;
            // The name in the underlying table, not the alias: "SELECT name AS n" gives "name",
            // and an expression such as count(*) gives an empty name.
            info.name = utf8Text(sqlite3_column_origin_name(m_statement, c));
            info.type = utf8Text(sqlite3_column_decltype(m_statement, c));
            m_columnNames << info.name;
            m_columnInfos << info;
        }
    }
    QString stepMessage;
    while (step == SQLITE_ROW) {
        if (raw) {
            RawRow row;
            for (int c = 0; c < m_columnCount; ++c) {
                // The value is fetched before its length, because the fetch may convert it: the
                // integer 42 becomes the two bytes "42".
                const char *p = static_cast<const char *>(sqlite3_column_blob(m_statement, c));
                row << TextEncoding::upToZero(p, sqlite3_column_bytes(m_statement, c));
            }
            m_rawRows << row;
        } else {
            QStringList row;
            for (int c = 0; c < m_columnCount; ++c) {
                switch (sqlite3_column_type(m_statement, c)) {
                case SQLITE_INTEGER:
                    // All 64 bits: cutting to 32 would turn 4294967297 into 1.
                    row << QString::number(sqlite3_column_int64(m_statement, c));
                    break;
                case SQLITE_FLOAT:
                    // Twelve significant digits hide binary rounding: 0.1 + 0.2 reads as 0.3,
                    // while 1234567.891234 is shortened to 1234567.89123.
                    row << QString::asprintf("%.12g", sqlite3_column_double(m_statement, c));
                    break;
                case SQLITE_TEXT: {
                    const char *decl = sqlite3_column_decltype(m_statement, c);
                    // The match is exact, so a column declared "blob" takes the other branch. Text
                    // in a BLOB column is read as UTF-8 whatever resultEncoding says.
                    if (decl && qstrcmp(decl, "BLOB") == 0) {
                        qDebug("BLOB");
                        const char *p = static_cast<const char *>(sqlite3_column_blob(m_statement, c));
                        const QByteArray bytes = TextEncoding::upToZero(p, sqlite3_column_bytes(m_statement, c));
                        row << QString::fromUtf8(bytes);
                    } else {
                        const char *p = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, c));
                        row << TextEncoding::decode(p, sqlite3_column_bytes(m_statement, c), resultUtf8);
                    }
                    break;
                }
                case SQLITE_BLOB: {
                    qDebug("BLOB");
                    const char *p = static_cast<const char *>(sqlite3_column_blob(m_statement, c));
                    const QByteArray bytes = TextEncoding::upToZero(p, sqlite3_column_bytes(m_statement, c));
                    row << QString::fromUtf8(bytes);
                    break;
                }
                // SQL NULL becomes a null QString.
                default:
                    row << QString();
                    break;
                }
            }
            m_rows << row;
        }
        step = sqlite3_step(m_statement);
    }
    // Taken before the finalize, while the connection still holds the message of the failed step.
    if (step != SQLITE_DONE)
        stepMessage = utf8Text(sqlite3_errmsg(m_db));

    rc = sqlite3_finalize(m_statement);
    m_statement = nullptr;
    // A failure midway keeps the rows read so far, but m_rowCount is set only on success.
    if (rc != SQLITE_OK || step != SQLITE_DONE) {
        m_error = QStringLiteral("ERROR: ")
                  + (stepMessage.isEmpty() ? utf8Text(sqlite3_errmsg(m_db)) : stepMessage);
        return false;
    }
    m_rowCount = raw ? m_rawRows.size() : m_rows.size();
    return true;
}

// Runs the query on its own read-only connection, so it works without open() and leaves the
// current result and m_error alone. A failure to open or prepare gives an empty list, the same as
// a database without matches.
QStringList SQLite3Database::catalogueNames(const char *query) const
{
    QStringList names;
    if (m_databaseName.isEmpty())
        return names;
    // Repeated here because open() may not have run; the setting affects only connections opened
    // after it.
    sqlite3_enable_shared_cache(1);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(m_databaseName.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return names;
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, query, -1, &st, nullptr) != SQLITE_OK || !st) {
        sqlite3_finalize(st);
        sqlite3_close(db);
        return names;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(st);
        for (int c = 0; c < columns; ++c)
            names << utf8Text(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return names;
}

QStringList SQLite3Database::tables()
{
    // Names sort by byte value, so "Zeit" comes before "alt". Internal tables such as
    // sqlite_sequence are listed too.
    return catalogueNames("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;");
}

QStringList SQLite3Database::views()
{
    return catalogueNames("SELECT name FROM sqlite_master WHERE type='view' ORDER BY name;");
}

// Answers from the columns execBound() last collected, so a SELECT on the table that returns at
// least one row has to run first.
QList<ColumnInfo> SQLite3Database::tableStructure(const QString &)
{
    return m_columnInfos;
}

} // namespace P5
