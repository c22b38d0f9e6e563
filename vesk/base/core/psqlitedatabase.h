// Connection and result holder for the practice program's SQLite database files.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

namespace DatabaseGuard {
enum class Missing;
}

// One object per operation: construct on a file, open(), run statements, read their results,
// close(), delete. Each statement's whole result is kept as texts: SQL NULL reads "", every row
// is kept, one of NULLs only as well (a MAX over no rows gives one row of ""), INTEGER values
// read as decimal text (zero-padded to 8 digits in DATE columns), REAL values with up to 15
// significant digits and no trailing ".0". Only the first statement of a text runs. Errors are
// never thrown or shown: they end up in lastError() and in three debug lines. Not a QObject.
class PSQLiteDatabase
{
public:
    explicit PSQLiteDatabase(const QString &fileName = QString());
    // Frees the result. Callers close first; a handle still open is closed here as well.
    ~PSQLiteDatabase();

    PSQLiteDatabase(const PSQLiteDatabase &) = delete;
    PSQLiteDatabase &operator=(const PSQLiteDatabase &) = delete;

    void setDatabaseName(const QString &fileName);
    QString databaseName() const;

    // Closes an open handle, then opens the file (created when missing, readable and writable by
    // its owner only, unless a check of this process found it in place before, see checkFile: a
    // file that went missing while the program ran is refused by name, not made again). A file DatabaseGuard refuses to
    // write to (one a check warned about, one found damaged, a log of another state beside it, no
    // database) is opened read-only as it lies, and every failure on it names the reason; a write
    // that meets another program's lock names the lock, one that meets damage marks the file.
    // The result is also the open flag.
    bool open();
    // open(), but a missing file is made also when a check of this process found it before: for
    // the start's question and the connection dialog, where the user asked for a new database.
    bool create();
    bool isOpen() const;
    // Closes the handle and clears the kept result; a second call does nothing more.
    void close();
    // Stops the statement running on this connection, from any thread: it ends with the error
    // "interrupted" and its changes are undone. Does nothing while the connection is closed; the
    // caller keeps the connection open until the statement has ended.
    void interrupt();

    // The SQLite handle, null while closed: for a reader that needs the values as they are stored
    // (the send journal's stamp), on this connection and inside its transaction. Statements the
    // caller prepares on it are the caller's, finalized before close().
    sqlite3 *handle() const { return m_db; }

    // Runs the first statement of sql and returns the number of kept rows (0 on error, for an
    // empty result and for statements without rows). With byColumns the result is kept as one
    // list per result column, each holding that column's values in row order.
    int exec(const QString &sql, bool byColumns = false);
    // The same with "?" placeholders bound to params: use this for every value a user typed or a
    // file brought in. Texts are bound as text, null variants as NULL.
    int exec(const QString &sql, const QVariantList &params, bool byColumns = false);
    // One row of forEachRow's statement: value(column) is the text exec would keep for it (the
    // reference holds until the row function returns).
    class Row
    {
    public:
        int columnCount() const;
        const QString &value(int column) const;

    private:
        friend class PSQLiteDatabase;
        struct Reader;
        explicit Row(Reader *reader)
            : m_reader(reader)
        {
        }
        Reader *m_reader;
    };
    // Runs the first statement of sql with params bound as exec does, and hands each row exec
    // would keep to rowFn instead of keeping the result: for many rows read into a structure of
    // the caller's. A value is turned into text when rowFn asks for it, and a value stored as the
    // one above it in the same column (same kind, same bytes) gives that value's text again
    // without a new one being made. Returns the number of rows handed over (0 on error).
    int forEachRow(const QString &sql, const QVariantList &params, const std::function<void(const Row &)> &rowFn);
    // Runs one statement without result rows (an INSERT or UPDATE) once per entry of rows, the
    // statement prepared once and each entry's texts bound to its "?" in order (a null text as
    // ""), for many rows read from a file. A row the database refuses is handed to failFn with
    // its index and SQLite's message and the next row runs. Returns the number of rows that ran;
    // 0 when the statement could not be prepared (lastError() says why).
    int execEach(const QString &sql, const QList<QStringList> &rows,
                 const std::function<void(int index, const QString &error)> &failFn);
    // Whether sql holds anything after its first statement but blanks, comments and semicolons
    // (exec runs the first statement only). Judged on the open database; false when it is not
    // open or the first statement does not compile (exec then reports why). A PRAGMA in sql takes
    // no effect here.
    bool hasSecondStatement(const QString &sql);
    // Like exec, every value white-space simplified.
    int execSimplified(const QString &sql, bool byColumns = false);
    // Like exec, but row 0 always exists: when no row came back (also after an error) one row of
    // empty texts is kept. Returns the row count, at least 1; test lastError() for failures.
    int query(const QString &sql);
    int querySimplified(const QString &sql);

    // The kept result as rows (or columns after a by-column run); empty after a failed statement.
    QList<QStringList> rows() const;
    // Runs sql with params as exec does and returns its first row; empty when no row came back
    // or the statement failed.
    QStringList firstRow(const QString &sql, const QVariantList &params = {});
    // Data rows of the last result; 0 after an error and after a statement without rows.
    int rowCount() const;
    int columnCount() const;
    // The result's column names as SQLite reports them, also when no row came back.
    QStringList columnNames() const;
    // The error text of the last statement; "" after success.
    QString lastError() const;

    // False when not open; else whether sqlite_master knows the name. Replaces the kept result.
    bool tableExists(const QString &table);

    // value with every "'" doubled, wrapped in single quotes: a safe SQL text literal.
    static QString quote(const QString &value);

    // Receives every statement any object runs (the SQL echo window); an empty function stops it.
    static void setEchoSink(std::function<void(const QString &)> sink);

    // Takes the permissions of group and others from a database file and its journals, so that a
    // file with patient data that an earlier version created readable by everyone is its owner's
    // only. Missing files are skipped; false when a file's mode could not be changed.
    static bool restrictToOwner(const QString &fileName);

    // What a check of a database file found.
    enum class Finding {
        Sound,
        Missing,
        Damaged, // cut, overwritten, empty, without tables or without a required table
        Locked,  // another program holds the file: nothing is known about its content
        Unreadable // a read of the file failed (a read error of the medium, no permission):
                   // nothing is known about its content, so it is neither called damaged nor marked
    };
    struct Check
    {
        Check() = default;
        Check(Finding f, const QString &t) : finding(f), text(t) {}
        Finding finding = Finding::Sound;
        QString text; // in German for the user; "" when sound
        // Sound: the mark of damage an earlier process recorded was lifted, the file having
        // been replaced by a sound one (DatabaseGuard::takeLiftedMarkNotice), to tell once.
        QString notice;
    };
    // Checks a database file: it opens, passes SQLite's quick check, holds at least one table
    // and every table of requiredTables. A missing file is not created; the file is opened
    // read-only through DatabaseGuard::openForCheck (a log of another state beside it is named,
    // never read or taken in). Safe on any thread (it
    // uses a handle of its own and echoes nothing); a file locked by another program is waited
    // for as long as any statement waits, then reported as locked.
    // Depth::Whole runs SQLite's integrity check instead of the quick one: it also finds an index
    // that no longer matches its table, which the quick check passes and writes do not notice.
    // Damage found either way marks the file (DatabaseGuard::reportDamage): from then on every
    // connection of this process only reads it. The start runs the quick check (the whole one
    // takes several times as long on a large file); a backup whose copy of the file fails its
    // check runs the whole one on the file itself.
    enum class Depth { Quick, Whole };
    static Check checkFile(const QString &fileName, const QStringList &requiredTables = {},
                           Depth depth = Depth::Quick);
    // checkFile(fileName).text.
    static QString integrityProblem(const QString &fileName);

    // Keeps what checkFile found about the file. Missing or Damaged: every later connection of
    // this process to the file opens read-only and never creates it, each write fails (lastError()
    // says why, in German), so that nothing writes over what a restore could still save; the
    // guard holds while the name stands for the same file (also while it is missing), and a file
    // put in its place (a restore renames a new file there) lifts it. Sound lifts it. Locked and
    // Unreadable change nothing: a lock or a failed read says nothing about the content, and a
    // write while it lasts fails naming the lock or the read error.
    static void protectFile(const QString &fileName, const Check &check);
    static bool isProtected(const QString &fileName);

    // While a KeptHandles object lives, closing a connection of this thread keeps its SQLite
    // handle, and the next open() of the same file (the same file on disk, not a replaced one)
    // takes it again: the file's schema is then read once instead of once per connection. For
    // the start-up, where several steps each open the practice database for a moment. A handle
    // is kept only outside a transaction (an open one is rolled back first, as closing would do);
    // the kept handles are closed when the object goes.
    class KeptHandles
    {
    public:
        KeptHandles();
        ~KeptHandles();
        KeptHandles(const KeptHandles &) = delete;
        KeptHandles &operator=(const KeptHandles &) = delete;

        // Opens an existing file on a thread of its own and reads its schema there, while this
        // thread goes on; the handle joins the kept ones when a connection of this thread next
        // opens or closes one. A missing file, a second call and an inner object do nothing.
        void openAhead(const QString &fileName);

    private:
        KeptHandles *m_outer;
    };

private:
    bool openFile(DatabaseGuard::Missing missing);
    int run(const QString &sql, const QVariantList *params, bool byColumns, bool simplified);
    // Clears the kept result, echoes sql and prepares it with params bound; null on an error
    // (reported) and for a text without a statement.
    sqlite3_stmt *prepareBound(const QString &sql, const QVariantList *params);
    void clearResult();
    void keepRowZero();
    // message is SQLite's or ours; code the SQLite result code behind it (a lock and damage are
    // named as such, damage also marks the file, see DatabaseGuard::reportDamage).
    void fail(const QString &sql, const QString &message, int code = 0);
    void failOnHandle(const QString &sql);
    void releaseHandle();
    // A statement prepareBound handed out, done with: kept reset and unbound for the next run of
    // its text where it may be (see prepareBound), else finalized.
    void finish(sqlite3_stmt *stmt);
    void finalizeKept();
    // The result's column count and names from the statement; again after its first step where
    // it was kept from before (true then).
    void readColumns(sqlite3_stmt *stmt);
    bool readColumnsAgain(sqlite3_stmt *stmt);
    bool m_reusedStatement = false;
    static constexpr int KeptStatements = 64;

    QString m_fileName;
    sqlite3 *m_db = nullptr;
    bool m_protected = false; // opened read-only: the guard refused writing (see open())
    QString m_refusal;        // the guard's reason
    QList<QStringList> m_rows;
    QStringList m_columnNames;
    QString m_lastError;
    int m_rowCount = 0;
    int m_columnCount = 0;
    // Statements kept prepared for the next run of their text on this handle (a row-by-row
    // caller would compile the same text for every row), each reset and unbound; and the texts
    // of those handed out that may be kept.
    QHash<QByteArray, sqlite3_stmt *> m_kept;
    QList<QByteArray> m_keptOrder; // the texts kept, the one used longest ago first
    QHash<sqlite3_stmt *, QByteArray> m_keptText;
};
