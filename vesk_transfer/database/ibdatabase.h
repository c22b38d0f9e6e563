// The Firebird driver over the classic isc_* interface of libfbclient.
#pragma once

#include "database.h"

#include <ibase.h>

namespace P5 {

// Connection to a Firebird database, on a server (host set; "127.0.0.1/3051" names a port) or
// embedded (host empty). Construction creates the database when no local file of that name
// exists. Every exec runs in a transaction of its own that is committed on every path. Client
// failures are reported on standard output and the debug channel and, for open and exec, also
// in lastError(). Not a QObject; catalogue operations in ibdatabasecatalogue.cpp.
class IBDataBase : public Database
{
public:
    IBDataBase(const QString &databaseName, const QString &host, const QString &user,
               const QString &password, qint32 port);
    // Releases the members only: an attachment still open is left to the client library.
    ~IBDataBase() override;

    using Database::open;

    bool createDatabase() override;
    bool isOpen() const override { return m_open; }
    // readOnly is ignored. Sends user and password when a user is set; without one the client
    // library's defaults (ISC_USER, ISC_PASSWORD) apply.
    bool open(bool readOnly = false) override;
    bool close() override;
    // Statement texts always go out as UTF-8; the two encoding names are ignored.
    bool exec(const QString &sql, bool raw = false, const QString &resultEncoding = QString(),
              const QString &sqlEncoding = QString()) override;
    bool execBound(const QString &sql, const QVariantList &values, bool raw = false,
                   const QString &resultEncoding = QString(),
                   const QString &sqlEncoding = QString()) override;

    QStringList tables() override;
    QStringList views() override;
    QStringList procedures() override;
    QString procedureSource(const QString &procedure) override;
    QStringList procedureParameters(const QString &procedure, bool input) override;
    QList<ColumnInfo> tableStructure(const QString &table) override;
    QStringList primaryKey(const QString &table) override;
    QStringList triggers() override;
    QStringList generators() override;
    QStringList functions() override;
    QStringList exceptions() override;
    QStringList domains() override;
    QStringList roles() override;
    QString triggerSource(const QString &trigger) override;
    QString generatorSource(const QString &generator) override;
    QString domainSource(const QString &domain) override;

    // host + ":" + name (either part may be empty).
    QString connectionString() const;
    // The CREATE DATABASE statement; withPassword false masks the password for the debug line.
    QString createStatement(bool withPassword = true) const;
    // Type name of an RDB$FIELD_TYPE code and sub-type.
    static QString typeName(int typeCode, int subType);
    // "BEFORE "/"AFTER " and the actions of an RDB$TRIGGER_TYPE.
    static QString triggerTypeText(int type);

private:
    bool run(const QString &sql, const QVariantList *values, bool raw);
    using DescribeCall = decltype(&isc_dsql_describe);
    // The placeholders (isc_dsql_describe_bind) or result columns (isc_dsql_describe) of the
    // prepared statement, in a descriptor grown to hold them all; a failed first call is reported
    // under context.
    XSQLDA *describeStatement(DescribeCall describe, const QString &context);
    // Writes the report of the status vector; returns the column the server names, or -1.
    int reportError(const QString &context);
    QStringList nameList(const QString &sql, int entry, const QVariantList &values = {});

    bool m_open = false;
    isc_db_handle m_db = 0;
    isc_tr_handle m_tr = 0;
    ISC_STATUS_ARRAY m_status = {};
    isc_stmt_handle m_stmt = 0;
    XSQLDA *m_out = nullptr;
    QString m_lastReport;
};

} // namespace P5
