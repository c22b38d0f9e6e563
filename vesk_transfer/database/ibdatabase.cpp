// The Firebird driver: creation, connection and statements.
#include "ibdatabase.h"

#include "textencoding.h"

#include <QDebug>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace P5 {

namespace {

// Talks to Firebird through handles kept in the object, with statements sent in SQL dialect 3. The
// database is created if necessary, then attached by open(); after that each statement goes
// through run(), which starts a transaction, prepares, binds, executes, fetches and commits. The
// client calls that can fail write into the one m_status vector, so reportError() has to read it
// before the next such call. Its text goes to m_lastReport, from which the callers build m_error.
// Rows end up as text or raw bytes in members inherited from the base class.
const unsigned short dialect = 3;
// The longest value a placeholder carries: it is sent as text of at most this many bytes.
const int kMaxBoundBytes = 32767;

// Allocates a descriptor with room for the given number of columns, at least one, because XSQLDA
// already contains one XSQLVAR. sqln is the capacity; sqld, the count the client library reports
// back, stays 0 until a describe call. The memory is released with std::free, not delete.
XSQLDA *newDescriptor(int columns)
{
    const int n = columns > 0 ? columns : 1;
    auto *da = static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(n)));
    da->version = SQLDA_VERSION1;
    da->sqln = static_cast<ISC_SHORT>(n);
    return da;
}

// Apostrophes doubled, for the one statement that cannot take parameters (CREATE DATABASE).
QString quoted(const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    return v;
}

// Value buffers and null indicators of a descriptor, released together.
struct ColumnBuffers {
    std::vector<std::vector<char>> data;
    std::vector<short> indicators;

    // Points each column of a described descriptor at memory owned by this object, which therefore
    // has to outlive the fetches. Both vectors get their final size first, since growing them
    // later would move the indicators that sqlind points to.
    void attach(XSQLDA *da)
    {
        data.resize(static_cast<size_t>(da->sqld));
        indicators.assign(static_cast<size_t>(da->sqld), 0);
        for (int i = 0; i < da->sqld; ++i) {
            XSQLVAR &var = da->sqlvar[i];
            // Every type gets a buffer, also the ones without a text form, so a fetch never
            // writes through a null pointer; 8 bytes hold a BLOB, ARRAY or QUAD identifier.
            const size_t size = static_cast<size_t>(qMax<int>(var.sqllen, 8)) + 2;
            // The two extra bytes are for the length prefix of a VARYING value: with sqllen 10 the
            // buffer has 12 bytes, with sqllen 2 it has 10.
            data[static_cast<size_t>(i)].assign(size, 0);
            var.sqldata = data[static_cast<size_t>(i)].data();
            var.sqlind = (var.sqltype & 1) ? &indicators[static_cast<size_t>(i)] : nullptr;
        }
    }
};

// An integer of a NUMERIC/DECIMAL column with its scale applied ("12.34", not "1234").
QString scaledInteger(qint64 value, int scale)
{
    // A positive scale stands for trailing zeros: 12 with scale 2 becomes "1200", while 0 stays
    // "0".
    if (scale >= 0) {
        QString text = QString::number(value);
        if (value != 0)
            text += QString(scale, QLatin1Char('0'));
        return text;
    }
    const int digits = -scale;
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also works for the smallest qint64, whose positive
    // counterpart does not fit a qint64.
    const quint64 magnitude = negative ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
    // Padding to one digit more than the scale keeps a digit before the point: -5 with scale -2
    // becomes "005", then "0.05", then "-0.05".
    QString text = QString::number(magnitude).rightJustified(digits + 1, QLatin1Char('0'));
    text.insert(text.size() - digits, QLatin1Char('.'));
    return negative ? QLatin1Char('-') + text : text;
}

QString timeText(ISC_TIME t)
{
    // ISC_TIME counts ten-thousandths of a second since midnight: 36610005 splits into 3661
    // seconds and the fraction 5, giving "01:01:01.0005". Without the padding to four digits, 5
    // would read as half a second.
    const unsigned fraction = t % ISC_TIME_SECONDS_PRECISION;
    const unsigned seconds = t / ISC_TIME_SECONDS_PRECISION;
    QString text = QString::asprintf("%02u:%02u:%02u", seconds / 3600, (seconds / 60) % 60,
                                     seconds % 60);
    if (fraction)
        text += QString::asprintf(".%04u", fraction);
    return text;
}

QString dateText(ISC_DATE d)
{
    struct tm tm = {};
    isc_decode_sql_date(&d, &tm);
    // struct tm counts years from 1900 and months from 0.
    return QString::asprintf("%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

int leadingInteger(const QString &text)
{
    // atoi: leading blanks, a sign, then digits; anything else gives 0.
    return std::atoi(text.toLatin1().constData());
}

} // namespace

IBDataBase::IBDataBase(const QString &databaseName, const QString &host, const QString &user,
                       const QString &password, qint32 port)
{
    // The connection data has to be in place first, as createDatabase() builds its statement from
    // it. A failed creation is only logged: an existing database on a remote server, whose file is
    // not visible locally, makes it fail, yet open() can still attach.
    setConnection(databaseName, host, user, password, port);
    if (!IBDataBase::createDatabase())
        qDebug() << "Database not created!";
}

IBDataBase::~IBDataBase()
{
    if (m_out)
        std::free(m_out);
}

QString IBDataBase::connectionString() const
{
    // Host "db" and name "/data/a.fdb" give "db:/data/a.fdb"; without a host the bare name goes to
    // the client library. Nothing is quoted here, since the text is not part of an SQL statement.
    QString s;
    if (!m_host.isEmpty())
        s += m_host + QLatin1Char(':');
    if (!m_databaseName.isEmpty())
        s += m_databaseName;
    return s;
}

QString IBDataBase::createStatement(bool withPassword) const
{
    QString s = QStringLiteral("CREATE DATABASE '");
    if (!m_host.isEmpty())
        s += quoted(m_host) + QLatin1Char(':');
    if (!m_databaseName.isEmpty())
        s += quoted(m_databaseName) + QLatin1Char('\'');
    if (!m_user.isEmpty()) {
        s += QStringLiteral(" USER '") + quoted(m_user) + QLatin1Char('\'');
        if (!m_password.isEmpty())
            s += QStringLiteral(" PASSWORD '")
                 + (withPassword ? quoted(m_password) : QStringLiteral("***")) + QLatin1Char('\'');
    }
    return s;
}

bool IBDataBase::createDatabase()
{
    m_error.clear();
    m_columnCount = 0;
    m_rowCount = 0;
    m_open = false;
    // CREATE DATABASE has to start with zero database and transaction handles, which the client
    // call fills in itself.
    m_db = 0;
    m_tr = 0;
    m_stmt = 0;

    // The debug line never shows the password.
    qDebug().noquote() << QStringLiteral("---> createDbFileStr: ") + createStatement(false);
    // Checked on the local file system, also when a host is set.
    if (!m_databaseName.isEmpty() && QFileInfo::exists(m_databaseName))
        return true;

    const QByteArray statement = createStatement(true).toUtf8();
    if (isc_dsql_execute_immediate(m_status, &m_db, &m_tr, 0, statement.constData(), dialect,
                                   nullptr)) {
        if (isc_sqlcode(m_status) == -902)
            qDebug().noquote() << QStringLiteral("Database already exists: ") + m_databaseName;
        reportError(QStringLiteral("create database"));
        m_db = 0;
        return false;
    }
    // A creation whose transaction cannot commit is no database: the file it left is dropped,
    // otherwise the next call would take it for an existing database.
    if (m_tr && isc_commit_transaction(m_status, &m_tr)) {
        // The report has to come before the rollback and the drop, because both overwrite
        // m_status.
        reportError(QStringLiteral("isc_commit_transaction"));
        m_error = QStringLiteral("ERROR: ") + m_lastReport;
        isc_rollback_transaction(m_status, &m_tr);
        m_tr = 0;
        // A successful drop also ends the attachment and zeroes the handle; the detach is for a
        // drop that failed and left the handle set.
        if (m_db && isc_drop_database(m_status, &m_db) && m_db)
            isc_detach_database(m_status, &m_db);
        m_db = 0;
        return false;
    }
    m_tr = 0;
    qDebug().noquote() << QStringLiteral("Created database: ") + m_databaseName;
    // The creation leaves the client attached; that attachment is released here so that open()
    // attaches afresh like for any existing database.
    if (m_db && isc_detach_database(m_status, &m_db))
        reportError(QStringLiteral("Closing Database"));
    m_db = 0;
    return true;
}

bool IBDataBase::open(bool)
{
    const QString connect = connectionString();
    qDebug().noquote() << QStringLiteral("connectStr: ") + connect;

    // Opening again first releases the attachment this object holds.
    if (m_db) {
        // A detach failure is only reported. The handle is zeroed in any case, because
        // isc_attach_database accepts only a zero handle.
        if (isc_detach_database(m_status, &m_db))
            reportError(QStringLiteral("Closing Database"));
        m_db = 0;
        m_open = false;
    }

    // The parameter buffer is a version byte followed by items made of a tag, a length byte and
    // the value. A six-letter user without a password gives 1 + 1 + 1 + 6 = 9 bytes. The length
    // has one byte, so values are cut at 255 bytes. Without a user the buffer stays empty and a
    // null pointer is passed.
    QByteArray dpb;
    if (!m_user.isEmpty()) {
        const QByteArray user = m_user.toUtf8().left(255);
        const QByteArray password = m_password.toUtf8().left(255);
        dpb.append(char(isc_dpb_version1));
        dpb.append(char(isc_dpb_user_name)).append(char(user.size())).append(user);
        if (!password.isEmpty())
            dpb.append(char(isc_dpb_password)).append(char(password.size())).append(password);
    }
    const QByteArray name = connect.toUtf8();
    if (isc_attach_database(m_status, 0, name.constData(), &m_db, static_cast<short>(dpb.size()),
                            dpb.isEmpty() ? nullptr : dpb.constData()))
        reportError(QStringLiteral("KKK isc_attach_database"));

    if (m_status[0] == 1 && m_status[1] != 0) {
        isc_print_status(m_status);
        std::fflush(stdout);
        qDebug() << "Datenbank nicht geöffnet";
        m_error = QStringLiteral("ERROR: ") + m_lastReport;
        m_db = 0;
        m_open = false;
    } else {
        m_open = true;
    }
    qDebug().noquote() << QStringLiteral("_opened: ")
                              + (m_open ? QStringLiteral("true") : QStringLiteral("false"));
    return m_open;
}

bool IBDataBase::close()
{
    // After a failed detach the handle and m_open keep their values, so isOpen() still returns
    // true and close() can be tried again.
    if (isc_detach_database(m_status, &m_db)) {
        reportError(QStringLiteral("Closing Database"));
        qDebug() << "<font color=#aa0000>Firebird Error:</font> Connection not closed.";
        m_error = QStringLiteral("Connection not closed. No connection.");
        return false;
    }
    m_db = 0;
    qDebug() << "Firebird: Connection closed.";
    m_open = false;
    return true;
}

bool IBDataBase::exec(const QString &sql, bool raw, const QString &, const QString &)
{
    return run(sql, nullptr, raw);
}

bool IBDataBase::execBound(const QString &sql, const QVariantList &values, bool raw,
                           const QString &, const QString &)
{
    return run(sql, &values, raw);
}

XSQLDA *IBDataBase::describeStatement(DescribeCall describe, const QString &context)
{
    // A first guess of one entry is enough for a single column or placeholder. With three, the
    // first call sets sqld to 3 but can describe only one, so a descriptor of three is allocated
    // and filled by a second call. The caller owns the returned memory.
    XSQLDA *da = newDescriptor(1);
    if (describe(m_status, &m_stmt, SQLDA_VERSION1, da))
        reportError(context);
    if (da->sqld > da->sqln) {
        const int n = da->sqld;
        std::free(da);
        da = newDescriptor(n);
        describe(m_status, &m_stmt, SQLDA_VERSION1, da);
    }
    return da;
}

bool IBDataBase::run(const QString &sql, const QVariantList *values, bool raw)
{
    clearResult();
    m_error.clear();

    if (isc_start_transaction(m_status, &m_tr, 1, &m_db, 0, nullptr))
        reportError(QStringLiteral("AAA isc_start_transaction"));
    if (isc_dsql_allocate_statement(m_status, &m_db, &m_stmt))
        reportError(QStringLiteral("BBB isc_dsql_allocate_statement"));

    // Ends the statement and its transaction; every path out of exec passes here, so no
    // transaction stays open between calls. False when the commit fails: the server checks some
    // statements only then (a unique index over duplicate rows, deferred constraints), and such
    // a statement took no effect.
    auto finish = [this]() {
        // The handle is dropped before the commit and then zeroed, because the next run() can
        // allocate a statement only into a zero handle.
        if (m_stmt && isc_dsql_free_statement(m_status, &m_stmt, DSQL_drop))
            reportError(QStringLiteral("isc_dsql_free_statement"));
        m_stmt = 0;
        bool committed = true;
        if (m_tr && isc_commit_transaction(m_status, &m_tr)) {
            reportError(QStringLiteral("isc_commit_transaction"));
            // An earlier failure of the same statement keeps its own text.
            if (m_error.isEmpty())
                m_error = QStringLiteral("ERROR: ") + m_lastReport;
            committed = false;
            // A transaction that cannot commit must not block the next statement.
            isc_rollback_transaction(m_status, &m_tr);
        }
        m_tr = 0;
        return committed;
    };

    const QByteArray statement = sql.toUtf8();
    if (isc_dsql_prepare(m_status, &m_tr, &m_stmt, 0, statement.constData(), dialect, m_out)) {
        qDebug().noquote() << QStringLiteral("ERROR: ") + sql;
        const int column = reportError(QStringLiteral("isc_dsql_prepare"));
        m_error = QStringLiteral("ERROR: ") + m_lastReport;
        // Columns count from 1 and mid() from 0: in a one-line statement, column 8 prints the text
        // from its eighth character on. -1 means the server named no position.
        if (column >= 0)
            qDebug().noquote() << QStringLiteral("Fehler bei: ") + sql.mid(qMax(column - 1, 0));
        // m_error is already set at this point, so finish() keeps the prepare error even if the
        // commit fails too.
        finish();
        return false;
    }

    char item = isc_info_sql_stmt_type;
    // The answer is a tag byte, a two-byte length and the value, low byte first: length bytes 4
    // and 0 put the value in the four bytes from offset 3. If the tag does not match, the
    // statement is run without fetching rows.
    char info[9] = {};
    if (isc_dsql_sql_info(m_status, &m_stmt, 1, &item, sizeof info, info))
        reportError(QStringLiteral("isc_dsql_sql_info"));
    bool select = false;
    if (info[0] == isc_info_sql_stmt_type) {
        const short length = static_cast<short>(isc_vax_integer(info + 1, 2));
        select = isc_vax_integer(info + 3, length) == isc_info_sql_stmt_select;
    }

    // Input values: every placeholder is sent as text (or NULL) and converted by the server.
    XSQLDA *in = nullptr;
    // The descriptor will hold raw pointers into these two vectors, so they live until run() ends
    // and keep their size once the pointers are taken.
    std::vector<QByteArray> inputs;
    std::vector<short> inputNulls;
    if (values && !values->isEmpty()) {
        in = describeStatement(isc_dsql_describe_bind, QStringLiteral("isc_dsql_describe_bind"));
        // Every placeholder gets its value and every value fits the text that carries it (at
        // most 32,767 bytes): a statement that would store NULL for a missing value or a cut
        // value is not run.
        QString refusal;
        if (in->sqld != values->size())
            refusal = QStringLiteral("Die Anweisung hat %1 Platzhalter, übergeben sind %2 Werte.")
                          .arg(in->sqld)
                          .arg(values->size());
        for (int i = 0; refusal.isEmpty() && i < values->size(); ++i) {
            const QVariant &value = values->at(i);
            if (value.isNull())
                continue;
            // Measured in bytes, not characters: a string of 20,000 characters that take two UTF-8
            // bytes each has 40,000 bytes and is refused.
            const int size = value.type() == QVariant::ByteArray ? value.toByteArray().size()
                                                                  : value.toString().toUtf8().size();
            if (size > kMaxBoundBytes)
                refusal = QStringLiteral("Der Wert %1 ist %2 Bytes lang; gebunden werden höchstens %3 Bytes.")
                              .arg(i + 1)
                              .arg(size)
                              .arg(kMaxBoundBytes);
        }
        if (!refusal.isEmpty()) {
            qDebug().noquote() << QStringLiteral("ERROR: ") + refusal + QStringLiteral(" ") + sql;
            m_lastReport = refusal;
            m_error = QStringLiteral("ERROR: ") + refusal;
            // The statement is already prepared and its transaction open, so a refusal has to end
            // both through finish().
            std::free(in);
            finish();
            return false;
        }
        inputs.resize(static_cast<size_t>(in->sqld));
        inputNulls.assign(static_cast<size_t>(in->sqld), 0);
        for (int i = 0; i < in->sqld; ++i) {
            XSQLVAR &var = in->sqlvar[i];
            const QVariant value = i < values->size() ? values->at(i) : QVariant();
            QByteArray &bytes = inputs[static_cast<size_t>(i)];
            if (value.isNull())
                inputNulls[static_cast<size_t>(i)] = -1;
            else if (value.type() == QVariant::ByteArray)
                bytes = value.toByteArray();
            else
                bytes = value.toString().toUtf8();
            // The described type is replaced by nullable text, the low bit being the NULL flag.
            // The scale is reset because one left from a NUMERIC column does not belong to a text.
            // The value 12.5 thus travels as the four bytes "12.5".
            var.sqltype = SQL_TEXT + 1;
            var.sqlsubtype = 0;
            var.sqlscale = 0;
            // The cast keeps the length intact, as values above kMaxBoundBytes were refused
            // before.
            var.sqllen = static_cast<ISC_SHORT>(bytes.size());
            var.sqldata = bytes.data();
            var.sqlind = &inputNulls[static_cast<size_t>(i)];
        }
    }

    bool ok = true;
    if (!select) {
        if (!m_tr && isc_start_transaction(m_status, &m_tr, 1, &m_db, 0, nullptr))
            reportError(QStringLiteral("AAA isc_start_transaction"));
        if (isc_dsql_execute(m_status, &m_tr, &m_stmt, SQLDA_VERSION1, in)) {
            reportError(QStringLiteral("SQL-Command: ") + sql);
            m_error = QStringLiteral("ERROR: ") + m_lastReport;
            ok = false;
        }
        std::free(in);
        // Called before ok is tested, since the short circuit in the return would otherwise leave
        // the transaction of a failed statement open.
        const bool committed = finish();
        return ok && committed;
    }

    m_out = describeStatement(isc_dsql_describe, QStringLiteral("isc_dsql_describe"));
    // sqlname carries no terminating zero, so its length has to be passed. It holds the column's
    // own name; an alias given with AS is kept in a separate field.
    for (int i = 0; i < m_out->sqld; ++i) {
        const XSQLVAR &var = m_out->sqlvar[i];
        m_columnNames << QString::fromUtf8(var.sqlname, var.sqlname_length);
    }
    ColumnBuffers buffers;
    buffers.attach(m_out);

    if (isc_dsql_execute(m_status, &m_tr, &m_stmt, SQLDA_VERSION1, in)) {
        reportError(QStringLiteral("SQL-Command: ") + sql);
        m_error = QStringLiteral("ERROR: ") + m_lastReport;
        ok = false;
    }
    m_columnCount = m_out->sqld;
    m_rowCount = 0;

    // Reads a BLOB whole in the running transaction.
    auto readBlob = [this](ISC_QUAD *id) {
        QByteArray content;
        isc_blob_handle blob = 0;
        if (isc_open_blob2(m_status, &m_db, &m_tr, &blob, id, 0, nullptr)) {
            reportError(QStringLiteral("isc_open_blob2"));
            return content;
        }
        // A segment larger than the buffer arrives in parts, with isc_segment reported while more
        // of it follows: 20,000 bytes come as 8192, 8192 and 3616. The loop ends at isc_segstr_eof
        // or at an error.
        char segment[8192];
        unsigned short length = 0;
        for (;;) {
            const ISC_STATUS rc = isc_get_segment(m_status, &blob, &length, sizeof segment, segment);
            if (rc != 0 && m_status[1] != isc_segment)
                break;
            content.append(segment, length);
        }
        if (m_status[1] != isc_segstr_eof)
            reportError(QStringLiteral("isc_get_segment"));
        isc_close_blob(m_status, &blob);
        return content;
    };

    // Kept in a variable of its own, because readBlob() overwrites m_status while a row is being
    // converted.
    ISC_STATUS fetched = 0;
    while (ok && (fetched = isc_dsql_fetch(m_status, &m_stmt, SQLDA_VERSION1, m_out)) == 0) {
        QStringList row;
        RawRow rawRow;
        for (int i = 0; i < m_out->sqld; ++i) {
            XSQLVAR &var = m_out->sqlvar[i];
            // A NULL still adds an empty entry, so the position in the row remains the column
            // number that the catalogue functions read by.
            if ((var.sqltype & 1) && var.sqlind && *var.sqlind == -1) {
                if (raw)
                    rawRow << QByteArray();
                else
                    row << QString();
                continue;
            }
            const char *data = var.sqldata;
            const int type = var.sqltype & ~1;
            // Text and BLOB values keep their bytes in raw form; the rest give their text form.
            QByteArray bytes;
            QString text;
            bool isText = false;
            switch (type) {
            case SQL_TEXT:
                bytes = TextEncoding::upToZero(data, var.sqllen);
                isText = true;
                break;
            case SQL_VARYING: {
                // The first two bytes hold the length and the text follows; qMin keeps the copy
                // within the declared size.
                const int length = *reinterpret_cast<const unsigned short *>(data);
                bytes = QByteArray(data + 2, qMin(length, int(var.sqllen)));
                if (raw)
                    bytes = TextEncoding::upToZero(bytes.constData(), bytes.size());
                isText = true;
                break;
            }
            case SQL_BLOB: {
                // The column itself contains only the identifier. The content has to be read now,
                // while the transaction is open; finish() ends it.
                ISC_QUAD id = *reinterpret_cast<const ISC_QUAD *>(data);
                bytes = readBlob(&id);
                if (raw)
                    bytes = TextEncoding::upToZero(bytes.constData(), bytes.size());
                isText = true;
                break;
            }
            case SQL_SHORT:
                text = scaledInteger(*reinterpret_cast<const ISC_SHORT *>(data), var.sqlscale);
                break;
            case SQL_LONG:
                text = scaledInteger(*reinterpret_cast<const ISC_LONG *>(data), var.sqlscale);
                break;
            case SQL_INT64:
                text = scaledInteger(*reinterpret_cast<const ISC_INT64 *>(data), var.sqlscale);
                break;
            case SQL_FLOAT:
                // Seven digits here and fifteen for a double stay within what the types hold
                // reliably: the double 0.1 gives "0.1" without a tail of rounding digits.
                text = QString::number(double(*reinterpret_cast<const float *>(data)), 'g', 7);
                break;
            case SQL_DOUBLE:
            case SQL_D_FLOAT:
                text = QString::number(*reinterpret_cast<const double *>(data), 'g', 15);
                break;
            case SQL_TYPE_DATE:
                text = dateText(*reinterpret_cast<const ISC_DATE *>(data));
                break;
            case SQL_TYPE_TIME:
                text = timeText(*reinterpret_cast<const ISC_TIME *>(data));
                break;
            case SQL_TIMESTAMP: {
                const auto *ts = reinterpret_cast<const ISC_TIMESTAMP *>(data);
                text = dateText(ts->timestamp_date) + QLatin1Char(' ') + timeText(ts->timestamp_time);
                break;
            }
            case SQL_BOOLEAN:
                text = *reinterpret_cast<const unsigned char *>(data) ? QStringLiteral("true")
                                                                        : QStringLiteral("false");
                break;
            default:
                // ARRAY and QUAD: no text form.
                break;
            }
            if (raw)
                rawRow << (isText ? bytes : text.toUtf8());
            else
                row << (isText ? QString::fromUtf8(bytes) : text);
        }
        if (raw)
            m_rawRows << rawRow;
        else
            m_rows << row;
        ++m_rowCount;
    }
    // 100 is the normal end of the rows. Any other value is an error that ended the loop; the rows
    // read before it stay in the result although run() returns false.
    if (ok && fetched != 100) {
        reportError(QStringLiteral("isc_dsql_fetch"));
        m_error = QStringLiteral("ERROR: ") + m_lastReport;
        ok = false;
    }

    const bool committed = finish();
    std::free(in);
    std::free(m_out);
    // Cleared because the destructor frees m_out when it is set and the next prepare is given this
    // pointer.
    m_out = nullptr;
    return ok && committed;
}

int IBDataBase::reportError(const QString &context)
{
    std::printf("[\n");
    std::printf("PROBLEM ON \"%s\".\n", context.toUtf8().constData());
    qDebug().noquote() << QStringLiteral("sqlcode: ") + QString::number(isc_sqlcode(m_status));

    QStringList lines;
    char buffer[512];
    // fb_interpret() moves the cursor along the vector, one message per call, and returns 0 at its
    // end; at most ten messages are taken.
    const ISC_STATUS *cursor = m_status;
    while (lines.size() < 10 && fb_interpret(buffer, sizeof buffer, &cursor))
        lines << QString::fromUtf8(buffer);

    int column = -1;
    for (const QString &line : lines) {
        qDebug().noquote() << QStringLiteral("error: ") + line;
        const int at = line.indexOf(QLatin1String("column "), 0, Qt::CaseInsensitive);
        if (at >= 0)
            column = leadingInteger(line.mid(at + 7));
    }
    std::printf("]\n");
    std::fflush(stdout);
    m_lastReport = lines.join(QLatin1Char('\n'));
    return column >= 0 ? column : -1;
}

} // namespace P5
