#include "sendjournal.h"

#include "invoicecount.h"
#include "practicesqlite.h"
#include "reminderstate.h"
#include "sentrecord.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTextCodec>
#include <QXmlStreamReader>

#include <openssl/evp.h>
#include <sqlite3.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <vector>

namespace SentRecord {

namespace {

using PracticeSqlite::bindText;
using PracticeSqlite::columnText;
using PracticeSqlite::Statement;

// One row per file written (kind "written": the newest of each path, in "pfad"; rows of older
// versions hold the name alone and are no record of any path) and per copy handed to
// a client (kind "handed", with its state: "handed" until its report, then "accepted",
// "refused", or "released" by the user when it never arrived).
const char kJournalCreate[] = "CREATE TABLE IF NOT EXISTS versand_journal_vesk (art CHAR(8) NOT NULL, "
                       "datei VARCHAR(255) NOT NULL, pfad TEXT, uebergabe TEXT, r_nr INT4, stempel CHAR(64), "
                       "pruefsumme CHAR(64), programm VARCHAR(32), datum_uhr CHAR(19), zustand CHAR(10), "
                       "mdid TEXT);";
const char kIndexName[] = "CREATE INDEX IF NOT EXISTS versand_journal_vesk_datei ON versand_journal_vesk (datei);";
const char kIndexPath[] = "CREATE INDEX IF NOT EXISTS versand_journal_vesk_pfad ON versand_journal_vesk (pfad);";
const char kIndexHanded[]
    = "CREATE INDEX IF NOT EXISTS versand_journal_vesk_uebergabe ON versand_journal_vesk (uebergabe);";
const char kTable[] = "versand_journal_vesk";

const char kWritten[] = "written";
const char kHanded[] = "handed";
// In front of a stamp of this version (see StampReader::stamp); one without it is an earlier
// version's.
const char kStampVersion[] = "2:";

QString now()
{
    // A writer notes a hundred files within a second: the local time's text is made once a second
    // (each conversion looks at the time zone file again).
    thread_local qint64 second = -1;
    thread_local QString text;
    const qint64 current = QDateTime::currentSecsSinceEpoch();
    if (current != second) {
        text = QDateTime::fromSecsSinceEpoch(current).toString(QStringLiteral("yyyy-MM-ddThh:mm:ss"));
        second = current;
    }
    return text;
}

QString nameOf(const QString &path)
{
    return path.mid(qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
}

// The key of a file's record: its absolute path, links resolved (of the folder, when the file is
// not there), so that one file named two ways has one record and files of one name in two
// folders have two.
QString resolvedPath(const QString &path)
{
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = file.absoluteDir().canonicalPath();
    if (!folder.isEmpty())
        return folder + QLatin1Char('/') + file.fileName();
    return QDir::cleanPath(file.absoluteFilePath());
}

// The program folder as this workstation reaches it: the folder of the practice database, links
// resolved ("" when it cannot be resolved).
QString programFolderOf(const QString &databaseFile)
{
    return QFileInfo(QFileInfo(databaseFile).absolutePath()).canonicalFilePath();
}

// The key of a file's record in the journal: a file in the program folder by its path relative to
// that folder ("medidata/XMLinvoices/created/Invoice_Orig_00000123.xml"), so that every
// workstation finds the record however it reaches the folder (its own drive, a share, another
// mount point); a file outside it by its absolute path, links resolved. keyOfResolved takes the
// path resolved already (resolvedPath), for a caller that needs both.
QString keyOfResolved(const QString &programFolder, const QString &resolved)
{
    if (!programFolder.isEmpty() && resolved.startsWith(programFolder + QLatin1Char('/'))
        && resolved.size() > programFolder.size() + 1)
        return resolved.mid(programFolder.size() + 1);
    return resolved;
}

QString recordKey(const QString &programFolder, const QString &path)
{
    return keyOfResolved(programFolder, resolvedPath(path));
}

// A key as a path of this workstation: a relative key under the program folder as this
// workstation names it.
QString pathOfKey(const QString &databaseFile, const QString &key)
{
    if (key.isEmpty() || !QFileInfo(key).isRelative())
        return key;
    return QFileInfo(databaseFile).absolutePath() + QLatin1Char('/') + key;
}

// Whether a base name is that of a reminder as both writers name it: "[TEST_][prefix]Reminder1_Orig_",
// "Reminder2_Copy_" and so on before the invoice's digits. The 4.40 creation marks a reminder
// by its name alone (its payload is of type "invoice", without a reminder element).
bool isReminderName(const QString &baseName)
{
    static const QRegularExpression reminder(QStringLiteral("(?:^|[^A-Za-z])Reminder[1-3]_(?:Orig|Copy)_[0-9]+$"));
    return reminder.match(baseName).hasMatch();
}

// A transaction on the journal's connection, rolled back unless commit() ran.
class Transaction
{
public:
    Transaction(sqlite3 *db, const char *begin, QString *error)
        : m_db(db)
    {
        m_open = PracticeSqlite::exec(db, begin, error);
    }
    ~Transaction()
    {
        if (m_open)
            sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
    }
    bool isOpen() const { return m_open; }
    bool commit(QString *error)
    {
        if (!m_open)
            return false;
        if (!PracticeSqlite::exec(m_db, "COMMIT;", error))
            return false; // still open: the destructor rolls back
        m_open = false;
        return true;
    }

private:
    sqlite3 *m_db;
    bool m_open = false;
};

bool makeTable(sqlite3 *db, QString *error)
{
    for (const char *sql : {kJournalCreate, kIndexName, kIndexPath, kIndexHanded}) {
        if (!PracticeSqlite::exec(db, sql, error))
            return false;
    }
    return true;
}

// What a file's balance says, beyond FileInvoice.
struct Balance {
    FileInvoice invoice;
    QString amountDue;      // as written; empty when none
    QString amountReminder; // the reminder's fees (XML 4.40); empty when none
};

Balance readBalance(const QString &fileName, const QByteArray &bytes)
{
    Balance b;
    FileInvoice &f = b.invoice;
    // The digits the name ends with, as both sending programs read an invoice number from it.
    const QString base = QFileInfo(nameOf(fileName)).baseName();
    f.number = invoiceNumberOfBaseName(base);
    // Both programs name the annulment of an invoice so.
    if (nameOf(fileName).contains(QLatin1String("Anuller_")))
        f.annulment = true;
    if (isReminderName(base))
        f.reminder = true;

    QXmlStreamReader xml(bytes);
    bool root = true;
    bool balanceSeen = false;
    bool consistent = true;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return b; // no invoice request carries a DTD: never expanded, never read
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = xml.name();
        if (root) {
            root = false;
            if (name != QLatin1String("request"))
                return b;
        }
        const QXmlStreamAttributes attributes = xml.attributes();
        if (name == QLatin1String("reminder"))
            f.reminder = true;
        else if (name == QLatin1String("payload")) {
            if (attributes.value(QLatin1String("type")) == QLatin1String("reminder"))
                f.reminder = true;
            // The file's own mark of an annulment, not the invoice's state.
            const QStringRef annulled = attributes.value(QLatin1String("storno"));
            if (annulled == QLatin1String("true") || annulled == QLatin1String("1"))
                f.annulment = true;
        }
        else if (name == QLatin1String("balance") || name == QLatin1String("balance_tg")
                 || name == QLatin1String("balance_tp")) {
            const QString amount = attributes.value(QLatin1String("amount")).toString().trimmed();
            const QString due = attributes.value(QLatin1String("amount_due")).toString().trimmed();
            const QString fees = attributes.value(QLatin1String("amount_reminder")).toString().trimmed();
            if (balanceSeen && (amount != f.amount || due != b.amountDue || fees != b.amountReminder))
                consistent = false; // two balances that disagree: the file says no one amount
            balanceSeen = true;
            f.amount = amount;
            b.amountDue = due;
            b.amountReminder = fees;
        }
    }
    bool amountOk = false;
    Platform::storedRappen(f.amount, &amountOk);
    bool dueOk = false;
    Platform::storedRappen(b.amountDue, &dueOk);
    bool feesOk = false;
    Platform::storedRappen(b.amountReminder, &feesOk);
    f.readable = !xml.hasError() && balanceSeen && consistent && !f.amount.isEmpty() && amountOk && dueOk && feesOk;
    if (!f.readable) {
        f.amount.clear();
        b.amountDue.clear();
        b.amountReminder.clear();
    }
    return b;
}

// The columns of r_vesk that mark what was done with an invoice (printed or marked sent, the level
// of its reminders), not what it bills: setting them changes nothing a file of the invoice says.
bool isMarkColumn(const char *name)
{
    return qstricmp(name, "protect") == 0 || qstricmp(name, "mahnung") == 0;
}

// SHA-256 of bytes given in pieces, through libcrypto (the processor's SHA instructions where it
// has them; QCryptographicHash took a tenth of a batch's writing for the stamps). Falls back to
// QCryptographicHash where libcrypto cannot start a digest: the same digest either way.
class Sha256
{
public:
    Sha256()
        : m_ctx(EVP_MD_CTX_new())
    {
        if (m_ctx && EVP_DigestInit_ex(m_ctx, EVP_sha256(), nullptr) != 1) {
            EVP_MD_CTX_free(m_ctx);
            m_ctx = nullptr;
        }
        if (!m_ctx)
            m_fallback.reset(new QCryptographicHash(QCryptographicHash::Sha256));
    }
    ~Sha256() { EVP_MD_CTX_free(m_ctx); }
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void addData(const char *data, int size)
    {
        if (m_ctx)
            m_ok = EVP_DigestUpdate(m_ctx, data, size_t(size)) == 1 && m_ok;
        else
            m_fallback->addData(data, size);
    }
    void addData(const QByteArray &bytes) { addData(bytes.constData(), bytes.size()); }
    // The digest; empty where libcrypto failed on the way, which no stamp is then made of.
    QByteArray result()
    {
        if (!m_ctx)
            return m_fallback->result();
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        if (!m_ok || EVP_DigestFinal_ex(m_ctx, out, &size) != 1)
            return QByteArray();
        return QByteArray(reinterpret_cast<const char *>(out), int(size));
    }

private:
    EVP_MD_CTX *m_ctx;
    std::unique_ptr<QCryptographicHash> m_fallback;
    bool m_ok = true;
};

// The decimal digits of value written backwards in front of end; where they begin.
char *digitsBefore(char *end, sqlite3_uint64 value)
{
    do {
        *--end = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    return end;
}

// Adds the statement's current row to the hash from column `first` on, but the columns `skip`
// marks: each column as SQLite's text, NULL distinct from "". row is a buffer the caller keeps.
// The caller holds the connection's lock: the values are read through sqlite3_column_value,
// which takes it once per column instead of three times. Digits are written by hand: a stamp
// reads thousands of columns.
void hashRow(Sha256 *hash, sqlite3_stmt *stmt, int first, const QVector<bool> &skip, QByteArray &row)
{
    // A row's bytes are gathered and hashed at once (the digest is that of the bytes in order).
    row.resize(0);
    // "\x01" size ":" in front of a value's text.
    const auto appendHead = [&row](int size) {
        char head[24];
        char *end = head + sizeof head;
        *--end = ':';
        char *at = digitsBefore(end, sqlite3_uint64(size));
        *--at = '\x01';
        row.append(at, int(head + sizeof head - at));
    };
    const int columns = sqlite3_column_count(stmt);
    for (int c = first; c < columns; ++c) {
        if (skip.at(c))
            continue;
        sqlite3_value *value = sqlite3_column_value(stmt, c);
        switch (sqlite3_value_type(value)) {
        case SQLITE_NULL:
            row.append('\x02');
            continue;
        case SQLITE_INTEGER: {
            // SQLite's text of an integer is its decimal digits ("%lld"), written here as SQLite
            // writes them, without the conversion in place and its allocation.
            const sqlite3_int64 n = sqlite3_value_int64(value);
            char digits[24];
            char *end = digits + sizeof digits;
            char *at = digitsBefore(end, n < 0 ? 0 - sqlite3_uint64(n) : sqlite3_uint64(n));
            if (n < 0)
                *--at = '-';
            appendHead(int(end - at));
            row.append(at, int(end - at));
            continue;
        }
        default: {
            const char *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
            const int size = sqlite3_value_bytes(value);
            appendHead(size);
            row.append(text, size);
            continue;
        }
        }
    }
    row.append('\x1e');
    hash->addData(row);
}

// An amount in Rappen as text ("58.55"), for the messages.
QString francs(qint64 rappen)
{
    const QString sign = rappen < 0 ? QStringLiteral("-") : QString();
    const qint64 a = qAbs(rappen);
    return sign + QString::number(a / 100) + QLatin1Char('.') + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

Hold held(Hold::Reason reason, const QString &fileName, const QString &sentence)
{
    Hold h;
    h.reason = reason;
    h.text = fileName + QStringLiteral(": ") + sentence;
    return h;
}

} // namespace

// --- SendingLock -----------------------------------------------------------------------------

SendingLock::SendingLock(const QString &programFolder)
{
    // Both programs name the folder in their own way ("/praxis/vesk0000/" from the practice
    // program, "/praxis/vesk0000" on the transfer program's command line, a link to it): the
    // lock is the one file of the folder itself.
    const QFileInfo folder(programFolder.isEmpty() ? QStringLiteral(".") : programFolder);
    QString path = folder.canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(folder.absoluteFilePath());
    m_path = path + QLatin1Char('/') + fileName();
    m_lock.reset(new QLockFile(m_path));
    // Never stale by age: a long sending on another workstation keeps its lock. A lock of a
    // process of this workstation that is gone is taken over.
    m_lock->setStaleLockTime(0);
}

SendingLock::~SendingLock()
{
    unlock();
}

bool SendingLock::tryLock()
{
    if (m_lock->isLocked())
        return true;
    m_holder.clear();
    if (m_lock->tryLock(0))
        return true;
    const QString file = QDir::toNativeSeparators(m_path);
    switch (m_lock->error()) {
    case QLockFile::LockFailedError: {
        qint64 pid = 0;
        QString host, program;
        const bool info = m_lock->getLockInfo(&pid, &host, &program);
        // A lock a day old or older is most likely that of a workstation switched off or stopped
        // during a sending: it is still never taken over (a sending may hang there), but the
        // user is told how to end it.
        const QDateTime since = QFileInfo(m_path).lastModified();
        const qint64 hours = since.isValid() ? since.secsTo(QDateTime::currentDateTime()) / 3600 : 0;
        if (info && hours >= 24) {
            const qint64 days = hours / 24;
            m_holder = QStringLiteral("Auf dem Arbeitsplatz %1 läuft seit %2 ein Versand (%3, Prozess %4). "
                                      "Beenden Sie den Versand auf diesem Arbeitsplatz; ist er ausgeschaltet "
                                      "oder läuft dort kein Versand mehr, löschen Sie die Sperrdatei %5.")
                           .arg(host.isEmpty() ? QStringLiteral("?") : host,
                                days == 1 ? QStringLiteral("einem Tag") : QStringLiteral("%1 Tagen").arg(days),
                                program.isEmpty() ? QStringLiteral("?") : program, QString::number(pid), file);
        } else if (info) {
            m_holder = QStringLiteral("Auf dem Arbeitsplatz %1 läuft bereits ein Versand (%2, Prozess %3). "
                                      "Warten Sie, bis er beendet ist.")
                           .arg(host.isEmpty() ? QStringLiteral("?") : host,
                                program.isEmpty() ? QStringLiteral("?") : program, QString::number(pid));
        } else {
            m_holder = QStringLiteral("Es läuft bereits ein Versand (die Sperrdatei %1 ist belegt). "
                                      "Warten Sie, bis er beendet ist.")
                           .arg(file);
        }
        break;
    }
    case QLockFile::PermissionError:
        m_holder = QStringLiteral("Die Sperrdatei %1 kann nicht angelegt werden (keine Schreibberechtigung im "
                                  "Programmordner). Es wird nichts versandt.")
                       .arg(file);
        break;
    default:
        m_holder = QStringLiteral("Die Sperrdatei %1 kann nicht angelegt werden. Es wird nichts versandt.").arg(file);
        break;
    }
    return false;
}

bool SendingLock::isLocked() const
{
    return m_lock->isLocked();
}

void SendingLock::unlock()
{
    if (m_lock && m_lock->isLocked())
        m_lock->unlock();
}

QString SendingLock::holderText() const
{
    return m_holder;
}

QString SendingLock::fileName()
{
    return QStringLiteral("versand.lock");
}

bool SendingLock::heldNow(const QString &programFolder)
{
    const SendingLock probe(programFolder);
    qint64 pid = 0;
    QString host, program;
    if (!probe.m_lock->getLockInfo(&pid, &host, &program))
        return false;
    // QLockFile names the workstation by this host name.
    if (host != QSysInfo::machineHostName())
        return true;
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// --- reading a file --------------------------------------------------------------------------

FileInvoice readFileInvoice(const QString &fileName, const QByteArray &bytes)
{
    return readBalance(fileName, bytes).invoice;
}

// --- the stamp -------------------------------------------------------------------------------

// The stamp's statements on one connection, kept prepared for the next stamps of as many
// invoices: a writer of many files reads many stamps, the sending one file's at a time.
class StampReader
{
public:
    explicit StampReader(sqlite3 *db)
        : m_db(db)
    {
    }
    // The stamps of the invoices, in the order of numbers, read with one statement per table for
    // all of them; *before, when given, the stamps of earlier versions, for their records. Empty
    // and *ok false when they could not be read.
    QStringList stamps(const QList<int> &numbers, bool *ok, QStringList *before = nullptr);
    QString stamp(int number, bool *ok, QString *before = nullptr);

private:
    // The names of the tables there now, read in one pass over the schema when its version
    // changed since the last stamp (a writer of many files reads many stamps); false when the
    // schema cannot be read.
    bool readTables();
    bool tableExists(const char *table) const { return m_tables.contains(QByteArray(table)); }
    sqlite3 *m_db;
    Statement m_exists;
    Statement m_version;
    qint64 m_tablesOfVersion = -1; // the schema version m_tables were read at

    struct Part
    {
        Statement statement;
        int numbers = 0;      // the numbers it is prepared for
        QVector<bool> skip;   // its columns left out of the stamp
    };
    Part m_parts[7];
    QSet<QByteArray> m_tables;
};

bool StampReader::readTables()
{
    // The schema's version changes with every table made or dropped, by any connection.
    if (!m_version.stmt && !m_version.prepare(m_db, "PRAGMA schema_version;"))
        return false;
    sqlite3_reset(m_version.stmt);
    if (sqlite3_step(m_version.stmt) != SQLITE_ROW) {
        sqlite3_reset(m_version.stmt);
        return false;
    }
    const qint64 version = sqlite3_column_int64(m_version.stmt, 0);
    sqlite3_reset(m_version.stmt);
    if (version == m_tablesOfVersion)
        return true;
    m_tablesOfVersion = -1;
    m_tables.clear();
    if (!m_exists.stmt
        && !m_exists.prepare(m_db, "SELECT name FROM sqlite_master WHERE type = 'table';"))
        return false;
    sqlite3_reset(m_exists.stmt);
    int rc;
    while ((rc = sqlite3_step(m_exists.stmt)) == SQLITE_ROW)
        m_tables.insert(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(m_exists.stmt, 0)),
                                   sqlite3_column_bytes(m_exists.stmt, 0)));
    sqlite3_reset(m_exists.stmt);
    if (rc != SQLITE_DONE)
        return false;
    m_tablesOfVersion = version;
    return true;
}

QStringList StampReader::stamps(const QList<int> &numbers, bool *ok, QStringList *before)
{
    *ok = false;
    if (before)
        before->clear();
    if (!m_db)
        return QStringList();
    // Every row of the invoice a file of it is written from: its row, its archived positions, its
    // payments, and its copies of the patient, the payer, the therapists and its options (which
    // a correction of the stored invoice changes after the file was written). A table that is not
    // there adds nothing. Every statement is fixed; the numbers are bound.
    struct Table {
        const char *name;
        const char *key;
        bool skipMarks;
    };
    static const Table tables[] = {
        {"r_vesk", "nr", true},
        {"r_rechpos_1_vesk", "r_nr", false},
        {"esr_zahlungen_vesk", "nr", false},
        {"r_patienten_1_vesk", "r_nr", false},
        {"r_zahler_1_vesk", "r_nr", false},
        {"r_therapeuten_1_vesk", "r_nr", false},
        {"r_opt_vesk", "nr", false},
    };
    static_assert(sizeof(tables) / sizeof(tables[0]) == sizeof(m_parts) / sizeof(m_parts[0]),
                  "one statement for each table");
    // The stamp of earlier versions read the first three tables alone and was written without
    // the version in front: a record of theirs is compared with that digest (*before). The stamp
    // is the digest of that digest and the other tables.
    const int earlierParts = 3;
    struct Invoice {
        Sha256 earlier;
        Sha256 hash;
        QByteArray earlierDigest;
        bool found = false; // it has a row in r_vesk: no row, no such invoice, and no stamp
    };
    QHash<qint64, int> slotOf;
    QList<int> distinct;
    for (const int n : numbers) {
        if (!slotOf.contains(n)) {
            slotOf.insert(n, distinct.size());
            distinct << n;
        }
    }
    std::vector<Invoice> invoices(size_t(distinct.size()));
    // The connection's lock held once for the whole reading (each call of SQLite's takes it
    // again, which then costs nothing): a stamp reads every column of hundreds of rows.
    struct Held {
        sqlite3_mutex *mutex;
        explicit Held(sqlite3_mutex *m) : mutex(m) { sqlite3_mutex_enter(mutex); }
        ~Held() { sqlite3_mutex_leave(mutex); }
    } held(sqlite3_db_mutex(m_db));
    if (!readTables())
        return QStringList();
    QByteArray row;
    row.reserve(4096);
    for (int p = 0; p < int(sizeof(tables) / sizeof(tables[0])); ++p) {
        const Table &table = tables[p];
        if (p == earlierParts) {
            for (Invoice &i : invoices) {
                if (!i.found)
                    continue;
                i.earlierDigest = i.earlier.result();
                i.hash.addData(i.earlierDigest);
            }
        }
        const QByteArray name = QByteArray(table.name) + '\x1d';
        for (Invoice &i : invoices) {
            if (p == 0 || i.found)
                (p < earlierParts ? i.earlier : i.hash).addData(name);
        }
        if (!tableExists(table.name)) {
            if (p == 0)
                break;
            continue;
        }
        // The invoices' rows in the order they were stored (rowid), each to its invoice by the
        // key in front: a row matches one number alone, and its key reads back as that number.
        Part &part = m_parts[p];
        if (!part.statement.stmt || part.numbers != distinct.size()) {
            sqlite3_finalize(part.statement.stmt);
            part.statement.stmt = nullptr;
            QByteArray marks;
            for (int i = 0; i < distinct.size(); ++i)
                marks += i == 0 ? "?" : ",?";
            // The rows' rowids are found first and the rows read in their order: sorting the
            // rows themselves would copy every column of each into a sorter.
            const QByteArray sql = "SELECT " + QByteArray(table.key) + ", * FROM " + table.name
                                   + " WHERE rowid IN (SELECT rowid FROM " + table.name + " WHERE " + table.key
                                   + " IN (" + marks + ")) ORDER BY rowid;";
            if (!part.statement.prepare(m_db, sql.constData()))
                return QStringList();
            part.numbers = distinct.size();
            part.skip.fill(false, sqlite3_column_count(part.statement.stmt));
            for (int c = 1; c < part.skip.size(); ++c)
                part.skip[c] = table.skipMarks && isMarkColumn(sqlite3_column_name(part.statement.stmt, c));
        }
        sqlite3_stmt *stmt = part.statement.stmt;
        sqlite3_reset(stmt);
        for (int i = 0; i < distinct.size(); ++i) {
            if (sqlite3_bind_int64(stmt, i + 1, distinct.at(i)) != SQLITE_OK)
                return QStringList();
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const int slot = slotOf.value(sqlite3_column_int64(stmt, 0), -1);
            if (slot < 0)
                continue;
            Invoice &i = invoices[size_t(slot)];
            if (p == 0)
                i.found = true;
            else if (!i.found)
                continue;
            hashRow(p < earlierParts ? &i.earlier : &i.hash, stmt, 1, part.skip, row);
        }
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE)
            return QStringList();
    }
    QStringList digests;
    QStringList earlierDigests;
    for (Invoice &i : invoices) {
        if (!i.found) {
            digests << QString();
            earlierDigests << QString();
            continue;
        }
        // A digest the library could not finish makes no stamp (not a stamp of nothing).
        const QByteArray digest = i.hash.result();
        if (digest.isEmpty() || i.earlierDigest.isEmpty())
            return QStringList();
        digests << QLatin1String(kStampVersion) + QString::fromLatin1(digest.toHex());
        earlierDigests << QString::fromLatin1(i.earlierDigest.toHex());
    }
    QStringList result;
    for (const int n : numbers) {
        const int slot = slotOf.value(n);
        result << digests.at(slot);
        if (before)
            *before << earlierDigests.at(slot);
    }
    *ok = true;
    return result;
}

QString StampReader::stamp(int number, bool *ok, QString *before)
{
    bool read = false;
    QStringList earlier;
    const QStringList stamps = this->stamps({number}, &read, before ? &earlier : nullptr);
    if (ok)
        *ok = read;
    if (before)
        *before = earlier.value(0);
    return stamps.value(0);
}

QString invoiceStamp(sqlite3 *db, int number, bool *ok)
{
    StampReader reader(db);
    return reader.stamp(number, ok);
}

StampReading::StampReading(sqlite3 *db)
    : m_db(db)
    , m_reader(std::make_unique<StampReader>(db))
{
}

StampReading::~StampReading() = default;

QStringList StampReading::stamps(const QList<int> &numbers, bool *ok)
{
    return m_reader->stamps(numbers, ok);
}

QString StampReading::error() const
{
    return m_db ? PracticeSqlite::errorOf(m_db) : QStringLiteral("keine Datenbank");
}

// --- the journal -----------------------------------------------------------------------------

Journal::Journal(const QString &databaseFile)
{
    if (databaseFile.isEmpty()) {
        m_error = QStringLiteral("keine Datenbank");
        return;
    }
    m_file = QFileInfo(databaseFile).absoluteFilePath();
    m_folder = programFolderOf(m_file);
    QString refusal;
    m_db = PracticeSqlite::openForWriting(databaseFile, &refusal);
    if (!m_db)
        m_error = refusal.isEmpty() ? QStringLiteral("Die Datenbank kann nicht geöffnet werden.") : refusal;
}

Journal::~Journal()
{
    m_stamps.reset(); // its statements are finalized before the connection closes
    sqlite3_close(m_db);
}

QString Journal::resolvedOf(const QString &path)
{
    // A file that is there and no link: its folder resolved, and its name. Anything else as
    // resolvedPath resolves it.
    const QFileInfo file(path);
    const QString name = file.fileName();
    struct stat st {};
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || ::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISLNK(st.st_mode))
        return resolvedPath(path);
    const QString folder = file.absolutePath();
    auto it = m_resolvedFolders.constFind(folder);
    if (it == m_resolvedFolders.constEnd()) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonical.isEmpty())
            return resolvedPath(path);
        it = m_resolvedFolders.insert(folder, canonical);
    }
    if (it.value() == QLatin1String("/"))
        return it.value() + name;
    return it.value() + QLatin1Char('/') + name;
}

StampReader *Journal::stamps()
{
    if (!m_stamps)
        m_stamps = std::make_unique<StampReader>(m_db);
    return m_stamps.get();
}

bool Journal::recordWritten(const QString &path, const QByteArray &bytes, int number)
{
    QList<Noted> others;
    others.swap(m_noted); // records kept by a run stay kept, written by its own recordNoted()
    const bool recorded = noteWritten(path, bytes, number) && recordNoted();
    m_noted = others;
    return recorded;
}

QString Journal::stampNow(int number, bool *ok)
{
    *ok = false;
    if (!m_db) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("keine Datenbank");
        return QString();
    }
    // The stamp's statements read one state of the database: a read transaction, which writes
    // nothing and so costs no flush to disk.
    Transaction tx(m_db, "BEGIN;", &m_error);
    if (!tx.isOpen())
        return QString();
    bool read = false;
    const QString stamp = stamps()->stamp(number, &read);
    if (!read) {
        m_error = PracticeSqlite::errorOf(m_db);
        return QString();
    }
    if (!tx.commit(&m_error))
        return QString();
    *ok = true;
    return stamp;
}

bool Journal::noteWritten(const QString &path, const QByteArray &bytes, int number)
{
    if (!m_db) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("keine Datenbank");
        return false;
    }
    bool ok = false;
    const QString stamp = stampNow(number, &ok);
    return ok && noteStamp(path, bytes, number, stamp);
}

bool Journal::noteWritten(const QString &path, const QByteArray &bytes, int number, const QString &stampAtRead)
{
    if (!m_db) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("keine Datenbank");
        return false;
    }
    return noteStamp(path, bytes, number, stampAtRead);
}

bool Journal::noteStamp(const QString &path, const QByteArray &bytes, int number, const QString &stamp)
{
    Noted n;
    n.name = nameOf(path);
    if (n.name.isEmpty()) {
        m_error = QStringLiteral("kein Dateiname");
        return false;
    }
    // A name without its folder names no file: check() could never find its record.
    if (QFileInfo(path).isRelative()) {
        m_error = QStringLiteral("%1 ist kein vollständiger Pfad").arg(path);
        return false;
    }
    n.resolved = resolvedOf(path);
    n.path = keyOfResolved(m_folder, n.resolved);
    n.stamp = stamp;
    n.number = number;
    n.digest = digestOf(bytes);
    n.program = QCoreApplication::applicationName();
    n.at = now();
    m_noted << n;
    return true;
}

bool Journal::recordNoted(QStringList *unrecorded)
{
    QList<Noted> noted;
    noted.swap(m_noted);
    if (noted.isEmpty())
        return true;
    auto refuse = [&noted, unrecorded]() {
        if (unrecorded) {
            for (const Noted &n : qAsConst(noted))
                if (!unrecorded->contains(n.name))
                    *unrecorded << n.name;
        }
        return false;
    };
    if (!m_db) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("keine Datenbank");
        return refuse();
    }
    Transaction tx(m_db, "BEGIN IMMEDIATE;", &m_error);
    if (!tx.isOpen() || !makeTable(m_db, &m_error))
        return refuse();
    Statement del;
    Statement ins;
    // Written anew, a file replaces its record, and the record an earlier version kept of it by
    // this workstation's absolute path.
    if (!del.prepare(m_db, "DELETE FROM versand_journal_vesk WHERE art = ? AND (pfad = ? OR pfad = ?);")
        || !ins.prepare(m_db, "INSERT INTO versand_journal_vesk (art, datei, pfad, r_nr, stempel, pruefsumme, "
                              "programm, datum_uhr) VALUES (?, ?, ?, ?, ?, ?, ?, ?);")) {
        m_error = PracticeSqlite::errorOf(m_db);
        return refuse();
    }
    for (const Noted &n : qAsConst(noted)) {
        sqlite3_reset(del.stmt);
        sqlite3_reset(ins.stmt);
        if (!bindText(del.stmt, 1, QLatin1String(kWritten)) || !bindText(del.stmt, 2, n.path)
            || !bindText(del.stmt, 3, n.resolved)
            || sqlite3_step(del.stmt) != SQLITE_DONE || !bindText(ins.stmt, 1, QLatin1String(kWritten))
            || !bindText(ins.stmt, 2, n.name) || !bindText(ins.stmt, 3, n.path)
            || sqlite3_bind_int64(ins.stmt, 4, n.number) != SQLITE_OK || !bindText(ins.stmt, 5, n.stamp)
            || !bindText(ins.stmt, 6, n.digest) || !bindText(ins.stmt, 7, n.program)
            || !bindText(ins.stmt, 8, n.at) || sqlite3_step(ins.stmt) != SQLITE_DONE) {
            m_error = PracticeSqlite::errorOf(m_db);
            return refuse();
        }
    }
    if (!tx.commit(&m_error))
        return refuse();
    return true;
}

Hold Journal::check(const QString &path, const QByteArray &bytes)
{
    return checkFile(path, bytes, false);
}

Hold Journal::checkFile(const QString &path, const QByteArray &bytes, bool inTransaction)
{
    const QString name = nameOf(path);
    const Balance balance = readBalance(name, bytes);
    const FileInvoice &file = balance.invoice;
    const QString invoice = QStringLiteral("Die Rechnung Nr ") + QString::number(file.number);

    if (!m_db)
        return held(Hold::NoDatabase, name,
                    QStringLiteral("Die Praxisdatenbank kann nicht gelesen werden (%1). Es wird nichts versandt.")
                        .arg(m_error));
    auto noDatabase = [&]() {
        m_error = PracticeSqlite::errorOf(m_db);
        return held(Hold::NoDatabase, name,
                    QStringLiteral("Die Praxisdatenbank kann nicht gelesen werden (%1). Es wird nichts versandt.")
                        .arg(m_error));
    };
    if (file.number <= 0)
        return held(Hold::Unreadable, name,
                    QStringLiteral("Der Dateiname nennt keine Rechnungsnummer. Die Datei wird nicht versandt."));
    if (!file.readable)
        return held(Hold::Unreadable, name,
                    QStringLiteral("Die Datei ist keine lesbare Rechnung mit einem Betrag. Sie wird nicht versandt."));

    // One reading of the database for the whole check (the caller's transaction, when it is in
    // one).
    std::unique_ptr<Transaction> tx;
    if (!inTransaction) {
        tx = std::make_unique<Transaction>(m_db, "BEGIN;", &m_error);
        if (!tx->isOpen())
            return noDatabase();
    }
    bool read = false;
    const bool journal = PracticeSqlite::tableExists(m_db, kTable, &read);
    if (!read)
        return noDatabase();

    if (journal) {
        // A file handed over without a report holds every file of its invoice that is the same
        // document (the same invoice, reminder or annulment), whatever its name: the practice
        // prefix may have changed since, and the insurer must not get it twice.
        Statement s;
        if (!s.prepare(m_db, "SELECT datei FROM versand_journal_vesk WHERE art = ? AND r_nr = ? AND zustand = ?;")
            || !bindText(s.stmt, 1, QLatin1String(kHanded)) || sqlite3_bind_int64(s.stmt, 2, file.number) != SQLITE_OK
            || !bindText(s.stmt, 3, QLatin1String(kHanded)))
            return noDatabase();
        const QString kind = documentKindOfName(name);
        int rc;
        while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
            const QString handed = columnText(s.stmt, 0);
            if (documentKindOfName(handed) != kind)
                continue;
            return held(Hold::Unreported, name,
                        invoice
                            + QStringLiteral(" wurde bei einem früheren Versand übergeben, ohne dass eine Meldung "
                                             "zurückkam")
                            + (handed == name ? QString() : QStringLiteral(" (als %1)").arg(handed))
                            + QStringLiteral(". Prüfen Sie im MediData-Portal, ob sie angekommen ist."));
        }
        if (rc != SQLITE_DONE)
            return noDatabase();
    }

    // The invoice as it is now; of two rows of one number (never written so) the one that counts.
    static const QByteArray rowSql
        = (QStringLiteral("SELECT ") + Platform::invoiceCancelledSql(QStringLiteral("a"))
           + QStringLiteral(", a.gesamt_betrag, a.anz_betrag, a.esr, a.bezahlt_ok, a.bezahlt_betrag "
                            "FROM r_vesk a WHERE a.nr = ? ORDER BY 1, a.rowid LIMIT 1;"))
              .toUtf8();
    Statement row;
    if (!row.prepare(m_db, rowSql.constData()) || sqlite3_bind_int64(row.stmt, 1, file.number) != SQLITE_OK)
        return noDatabase();
    const int rc = sqlite3_step(row.stmt);
    if (rc == SQLITE_DONE)
        return held(Hold::Undone, name, invoice + QStringLiteral(" wurde rückgängig gemacht."));
    if (rc != SQLITE_ROW)
        return noDatabase();
    // The annulment of an invoice is what goes out once it is cancelled.
    if (!Platform::invoiceCounts(columnText(row.stmt, 0)) && !file.annulment)
        return held(Hold::Cancelled, name, invoice + QStringLiteral(" ist storniert."));
    if (file.annulment) {
        // An annulment tells the insurer to forget an invoice it has: of an invoice that never
        // went out there is nothing to forget. The one question whether it went out, asked of the
        // record of sendings and the folders of sent files beside the database.
        const SentTrace trace = findSending(m_file, QFileInfo(m_file).absolutePath(), file.number);
        if (!trace.read)
            return held(Hold::NoDatabase, name,
                        QStringLiteral("Der Versandnachweis kann nicht gelesen werden (%1). Es wird nichts versandt.")
                            .arg(trace.error));
        if (!trace.sent && journal) {
            // An original handed over without a report may have gone: its annulment waits for
            // the answer about it.
            Statement w;
            if (!w.prepare(m_db, "SELECT 1 FROM versand_journal_vesk WHERE art = ? AND r_nr = ? AND zustand = ? "
                                 "LIMIT 1;")
                || !bindText(w.stmt, 1, QLatin1String(kHanded)) || sqlite3_bind_int64(w.stmt, 2, file.number) != SQLITE_OK
                || !bindText(w.stmt, 3, QLatin1String(kHanded)))
                return noDatabase();
            const int waiting = sqlite3_step(w.stmt);
            if (waiting == SQLITE_ROW)
                return held(Hold::Unreported, name,
                            invoice + QStringLiteral(" wurde übergeben, ohne dass eine Meldung zurückkam: die "
                                                     "Stornierung wartet auf Meldung."));
            if (waiting != SQLITE_DONE)
                return noDatabase();
        }
        if (!trace.sent) {
            const QString other = otherDatabaseNote(trace, file.number);
            return held(Hold::NeverSent, name,
                        invoice + QStringLiteral(" wurde nie versandt: die Stornierung muss nicht gemeldet werden.")
                            + (other.isEmpty() ? QString() : QLatin1Char(' ') + other));
        }
    }
    const QString total = columnText(row.stmt, 1).trimmed();
    const QString prepaid = columnText(row.stmt, 2);
    const QString codingLine = columnText(row.stmt, 3);
    const Platform::ReminderState state
        = Platform::reminderStateOf(QStringLiteral("0"), columnText(row.stmt, 4), columnText(row.stmt, 5), total);

    const bool amountAgrees = fileAmountAgrees(file.amount, total, prepaid, codingLine);
    const qint64 stored = Platform::storedRappen(total);
    const qint64 slip = Platform::codingLineRappen(codingLine);
    const QString changed = QStringLiteral(" wurde geändert, seit die Datei erstellt wurde");
    const QString remake = QStringLiteral(" Erstellen Sie die Datei neu.");
    if (!amountAgrees)
        return held(Hold::Changed, name,
                    invoice + changed
                        + QStringLiteral(" (Betrag %1 in der Datei, %2 gespeichert).")
                              .arg(file.amount, total.isEmpty() ? QStringLiteral("kein Betrag") : total)
                        + remake);

    if (file.reminder) {
        const qint64 paid = Platform::storedRappen(state.paid);
        const Platform::ReminderAmounts asked = Platform::storedReminderAmounts(prepaid, codingLine, state);
        if (state.paidOk || (paid > 0 && paid >= stored) || (slip >= 0 && !Platform::anythingDue(asked.due)))
            return held(Hold::Paid, name, invoice + QStringLiteral(" ist bezahlt."));
        // What is open now against what the reminder asks.
        if (slip >= 0 && !balance.amountDue.isEmpty()) {
            const qint64 fileDue = Platform::storedRappen(balance.amountDue) - Platform::storedRappen(balance.amountReminder);
            if (fileDue != asked.due)
                return held(Hold::Changed, name,
                            invoice
                                + QStringLiteral(" wurde geändert, seit die Mahnung erstellt wurde (offener Betrag "
                                                 "%1 in der Datei, %2 jetzt). Erstellen Sie die Mahnung neu.")
                                      .arg(balance.amountDue, francs(asked.due)));
        }
    }

    if (journal) {
        Statement w;
        // The record of this file, by its key: a file of the same name written into another
        // folder has its own. A record of an earlier version holds the absolute path of the
        // workstation that wrote the file: this workstation's path, or any path ending in the
        // file's path within the program folder (another workstation's name of the same folder);
        // of those, the one of exactly these bytes, else the newest. A record by the key itself
        // is newer than all of them.
        const QString resolved = resolvedPath(path);
        const QString key = keyOfResolved(m_folder, resolved);
        const bool inFolder = QFileInfo(key).isRelative();
        if (!w.prepare(m_db, "SELECT r_nr, stempel FROM versand_journal_vesk WHERE art = ?1 AND (pfad = ?2 OR pfad = ?3 "
                             "OR (?4 AND datei = ?5 AND length(pfad) > length(?6) AND substr(pfad, -length(?6)) = ?6)) "
                             "ORDER BY pfad = ?2 DESC, pruefsumme = ?7 DESC, rowid DESC LIMIT 1;")
            || !bindText(w.stmt, 1, QLatin1String(kWritten)) || !bindText(w.stmt, 2, key)
            || !bindText(w.stmt, 3, resolved) || sqlite3_bind_int(w.stmt, 4, inFolder ? 1 : 0) != SQLITE_OK
            || !bindText(w.stmt, 5, name) || !bindText(w.stmt, 6, QLatin1Char('/') + key)
            || !bindText(w.stmt, 7, digestOf(bytes)))
            return noDatabase();
        const int wrc = sqlite3_step(w.stmt);
        if (wrc == SQLITE_ROW) {
            const qint64 recordedNumber = sqlite3_column_int64(w.stmt, 0);
            const QString recordedStamp = columnText(w.stmt, 1);
            bool ok = false;
            QString earlierStamp;
            const QString stampNow = stamps()->stamp(file.number, &ok, &earlierStamp);
            if (!ok)
                return noDatabase();
            // A record of an earlier version holds the stamp of its narrower scope.
            const bool earlier = !recordedStamp.isEmpty() && !recordedStamp.startsWith(QLatin1String(kStampVersion));
            if (recordedNumber != file.number || recordedStamp != (earlier ? earlierStamp : stampNow))
                return held(Hold::Changed, name, invoice + changed + QLatin1Char('.') + remake);
        } else if (wrc != SQLITE_DONE) {
            return noDatabase();
        }
    }
    return Hold();
}

void (*Journal::beforeHandOver)() = nullptr;

bool Journal::handOver(QList<HandedFile> &files, const QString &programFolder, QStringList *held,
                       const SentFiles *sentSoFar)
{
    if (held)
        held->clear();
    if (beforeHandOver)
        beforeHandOver();
    if (!m_db) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("keine Datenbank");
        return false;
    }
    Transaction tx(m_db, "BEGIN IMMEDIATE;", &m_error);
    if (!tx.isOpen() || !makeTable(m_db, &m_error))
        return false;
    // The decision taken again where nothing can change it any more before the files are
    // recorded as handed over: the write lock is held from here to the commit, and a change of
    // the invoices saved after the commit is refused (they are handed over). What the sending
    // checked before (perhaps long before: a year of sent files to compare with) may have
    // changed meanwhile.
    {
        // The folders as they are now; read on a connection of its own, which this transaction
        // does not block.
        const SentFiles sent = sentSoFar ? sentSoFar->withWaitingReadAgain()
                                         : SentFiles(m_file, programFolder.isEmpty() ? QFileInfo(m_file).absolutePath()
                                                                                     : programFolder);
        QStringList stopped;
        for (const HandedFile &f : qAsConst(files)) {
            const QString path = f.path.isEmpty() ? f.handedPath : f.path;
            const Hold hold = checkFile(path, f.bytes, true);
            if (hold.reason == Hold::NoDatabase) {
                m_error = hold.text;
                return false;
            }
            // What the bytes and the name say (a file that is no readable invoice) cannot have
            // changed since the sending checked these very bytes.
            if (hold.reason != Hold::None && hold.reason != Hold::Unreadable) {
                stopped << hold.text;
                continue;
            }
            const GoAhead go = sent.mayGo(path, Road::MediData);
            if (go.reason == GoAhead::NoRecord) {
                m_error = go.text;
                return false;
            }
            if (!go.goes())
                stopped << nameOf(path) + QStringLiteral(": ") + go.text;
        }
        if (!stopped.isEmpty()) {
            if (held)
                *held = stopped;
            m_error = QStringLiteral("Während der Versand die Dateien prüfte, hat sich geändert, was versandt werden "
                                     "darf:\n")
                      + stopped.join(QLatin1Char('\n'));
            return false;
        }
    }
    const QString at = now();
    QSet<QString> paths;
    for (const HandedFile &f : qAsConst(files)) {
        // Each copy has a path of its own, among these files and among those still waiting for
        // their report: a report names one copy.
        if (f.handedPath.isEmpty()) {
            m_error = QStringLiteral("Eine übergebene Datei hat keinen Pfad.");
            return false;
        }
        Statement open;
        if (!open.prepare(m_db, "SELECT 1 FROM versand_journal_vesk WHERE art = ? AND uebergabe = ? AND zustand = ? "
                                "LIMIT 1;")
            || !bindText(open.stmt, 1, QLatin1String(kHanded)) || !bindText(open.stmt, 2, f.handedPath)
            || !bindText(open.stmt, 3, QLatin1String(kHanded))) {
            m_error = PracticeSqlite::errorOf(m_db);
            return false;
        }
        const int rc = sqlite3_step(open.stmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            m_error = PracticeSqlite::errorOf(m_db);
            return false;
        }
        if (rc == SQLITE_ROW || paths.contains(f.handedPath)) {
            m_error = QStringLiteral("Die Datei %1 wurde schon übergeben und wartet auf ihre Meldung.").arg(f.handedPath);
            return false;
        }
        paths.insert(f.handedPath);
        bool ok = false;
        const QString stamp = stamps()->stamp(f.number, &ok);
        Statement ins;
        if (!ok
            || !ins.prepare(m_db, "INSERT INTO versand_journal_vesk (art, datei, pfad, uebergabe, r_nr, stempel, "
                                  "pruefsumme, programm, datum_uhr, zustand) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?);")
            || !bindText(ins.stmt, 1, QLatin1String(kHanded)) || !bindText(ins.stmt, 2, nameOf(f.path))
            || !bindText(ins.stmt, 3, recordKey(m_folder, f.path)) || !bindText(ins.stmt, 4, f.handedPath)
            || sqlite3_bind_int64(ins.stmt, 5, f.number) != SQLITE_OK || !bindText(ins.stmt, 6, stamp)
            || !bindText(ins.stmt, 7, digestOf(f.bytes)) || !bindText(ins.stmt, 8, f.program)
            || !bindText(ins.stmt, 9, at) || !bindText(ins.stmt, 10, QLatin1String(kHanded))
            || sqlite3_step(ins.stmt) != SQLITE_DONE) {
            m_error = PracticeSqlite::errorOf(m_db);
            return false;
        }
    }
    if (!tx.commit(&m_error))
        return false;
    for (HandedFile &f : files)
        f.handedAt = at;
    return true;
}

bool Journal::settle(const QString &handedPath, bool accepted, const QString &documentId)
{
    if (!m_db)
        return false;
    Statement s;
    if (!s.prepare(m_db, "UPDATE versand_journal_vesk SET zustand = ?, mdid = ? WHERE rowid = (SELECT max(rowid) "
                         "FROM versand_journal_vesk WHERE art = ? AND uebergabe = ? AND zustand = ?);")
        || !bindText(s.stmt, 1, accepted ? QStringLiteral("accepted") : QStringLiteral("refused"))
        || (documentId.isNull() ? sqlite3_bind_null(s.stmt, 2) != SQLITE_OK : !bindText(s.stmt, 2, documentId))
        || !bindText(s.stmt, 3, QLatin1String(kHanded)) || !bindText(s.stmt, 4, handedPath)
        || !bindText(s.stmt, 5, QLatin1String(kHanded)) || sqlite3_step(s.stmt) != SQLITE_DONE) {
        m_error = PracticeSqlite::errorOf(m_db);
        return false;
    }
    if (sqlite3_changes(m_db) != 1) {
        m_error = QStringLiteral("Keine offene Übergabe von %1.").arg(handedPath);
        return false;
    }
    return true;
}

QList<HandedFile> Journal::unreported()
{
    QList<HandedFile> files;
    if (!m_db)
        return files;
    bool read = false;
    if (!PracticeSqlite::tableExists(m_db, kTable, &read)) {
        if (!read)
            m_error = PracticeSqlite::errorOf(m_db);
        return files;
    }
    Statement s;
    if (!s.prepare(m_db, "SELECT uebergabe, pfad, r_nr, programm, datum_uhr, pruefsumme FROM versand_journal_vesk "
                         "WHERE art = ? AND zustand = ? ORDER BY rowid;")
        || !bindText(s.stmt, 1, QLatin1String(kHanded)) || !bindText(s.stmt, 2, QLatin1String(kHanded))) {
        m_error = PracticeSqlite::errorOf(m_db);
        return files;
    }
    int rc;
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        HandedFile f;
        f.handedPath = columnText(s.stmt, 0);
        // The file as this workstation names it (the journal keeps it relative to the program
        // folder, earlier versions by an absolute path).
        f.path = pathOfKey(m_file, columnText(s.stmt, 1));
        f.number = int(sqlite3_column_int64(s.stmt, 2));
        f.program = columnText(s.stmt, 3);
        f.handedAt = columnText(s.stmt, 4);
        f.digest = columnText(s.stmt, 5);
        // The bytes when the file is still there as it was handed over.
        QFile in(f.path);
        if (!f.path.isEmpty() && in.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = in.readAll();
            if (digestOf(bytes) == f.digest)
                f.bytes = bytes;
        }
        files << f;
    }
    if (rc != SQLITE_DONE)
        m_error = PracticeSqlite::errorOf(m_db);
    return files;
}

bool Journal::recordArrived(const HandedFile &file)
{
    if (file.digest.isEmpty() || file.path.isEmpty()) {
        m_error = QStringLiteral("Das Journal nennt die übergebene Fassung nicht.");
        return false;
    }
    Store record(m_file);
    if (!record.isOpen() || !record.add({file.digest, QFileInfo(file.path).fileName(), QString()})) {
        m_error = record.error();
        return false;
    }
    return true;
}

bool Journal::release(const QString &handedPath)
{
    if (!m_db)
        return false;
    Statement s;
    if (!s.prepare(m_db, "UPDATE versand_journal_vesk SET zustand = ? WHERE art = ? AND uebergabe = ? AND zustand = ?;")
        || !bindText(s.stmt, 1, QStringLiteral("released")) || !bindText(s.stmt, 2, QLatin1String(kHanded))
        || !bindText(s.stmt, 3, handedPath) || !bindText(s.stmt, 4, QLatin1String(kHanded))
        || sqlite3_step(s.stmt) != SQLITE_DONE) {
        m_error = PracticeSqlite::errorOf(m_db);
        return false;
    }
    if (sqlite3_changes(m_db) < 1) {
        m_error = QStringLiteral("Keine offene Übergabe von %1.").arg(handedPath);
        return false;
    }
    return true;
}

// --- the record's view of the journal ------------------------------------------------------

QList<QPair<QString, int>> Store::handedFiles(bool *ok)
{
    if (ok)
        *ok = false;
    QList<QPair<QString, int>> files;
    if (!m_db)
        return files;
    bool read = false;
    const bool journal = PracticeSqlite::tableExists(m_db, kTable, &read);
    if (!read) {
        m_error = PracticeSqlite::errorOf(m_db);
        return files;
    }
    if (journal) {
        Statement s;
        if (!s.prepare(m_db, "SELECT datei, r_nr FROM versand_journal_vesk WHERE art = ? AND zustand = ?;")
            || !bindText(s.stmt, 1, QLatin1String(kHanded)) || !bindText(s.stmt, 2, QLatin1String(kHanded))) {
            m_error = PracticeSqlite::errorOf(m_db);
            return files;
        }
        int rc;
        while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW)
            files.append({PracticeSqlite::columnText(s.stmt, 0), int(sqlite3_column_int64(s.stmt, 1))});
        if (rc != SQLITE_DONE) {
            m_error = PracticeSqlite::errorOf(m_db);
            return {};
        }
    }
    if (ok)
        *ok = true;
    return files;
}

// --- reading a report ------------------------------------------------------------------------

bool reportShowsConnection(const QString &record)
{
    if (record.contains(QLatin1String(" CONNECTION_SUCCESSFULL ")))
        return true;
    static const QRegularExpression sent(QStringLiteral(" SENT_EFFECTIV +([0-9]+)"));
    for (auto it = sent.globalMatch(record); it.hasNext();) {
        bool ok = false;
        if (it.next().captured(1).toLongLong(&ok) > 0 && ok)
            return true;
    }
    return false;
}

// --- matching a report -----------------------------------------------------------------------

QString matchReportedPath(const QString &reportTail, const QStringList &handedPaths, QTextCodec *clientCodec,
                          int *consumed)
{
    // A text as it reads after the client wrote it in its code page.
    auto asWritten = [clientCodec](const QString &text) {
        return clientCodec ? clientCodec->toUnicode(clientCodec->fromUnicode(text)) : text;
    };
    const QString tail = asWritten(reportTail);
    QString best;
    int bestLength = -1;
    for (const QString &handed : handedPaths) {
        if (handed.isEmpty())
            continue;
        const QString written = asWritten(handed);
        if (written.size() > bestLength && tail.startsWith(written)) {
            best = handed;
            bestLength = written.size();
        }
    }
    if (consumed)
        *consumed = qMax(bestLength, 0);
    return best;
}

} // namespace SentRecord
