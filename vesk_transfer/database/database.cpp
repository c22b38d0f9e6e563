// The connection interface: parameters, held result and the plain members.
#include "database.h"

namespace P5 {

// Keeps the parameters and the last result that the drivers share. exec() and the three-argument
// open() only prepare their call and pass it on to the driver's execBound() and one-argument
// open(). The result getters return lists by value, so a caller's list outlives clearResult().
Database::Database() = default;
Database::~Database() = default;

QList<QStringList> Database::resultRows() const { return m_rows; }
QList<RawRow> Database::resultRawRows() const { return m_rawRows; }
QString Database::lastError() const { return m_error; }
int Database::rowCount() const { return m_rowCount; }
int Database::columnCount() const { return m_columnCount; }
QStringList Database::columnNames() const { return m_columnNames; }
QStringList Database::columnTypes() const { return {}; }

void Database::setConnection(const QString &databaseName, const QString &host,
                             const QString &user, const QString &password, qint32 port)
{
    m_databaseName = databaseName;
    m_host = host;
    m_user = user;
    m_password = password;
    m_port = port;
}

bool Database::exec(const QString &sql, bool raw, const QString &resultEncoding,
                    const QString &sqlEncoding)
{
    return execBound(sql, QVariantList(), raw, resultEncoding, sqlEncoding);
}

bool Database::open(const QString &user, const QString &password, bool readOnly)
{
    // Stored before the call, because the other open() is given no credentials; they stay set for
    // later opens as well.
    m_user = user;
    m_password = password;
    return open(readOnly);
}

void Database::clearResult()
{
    m_rows.clear();
    m_rawRows.clear();
    m_columnNames.clear();
    m_columnCount = 0;
    m_rowCount = 0;
}

} // namespace P5
