// The one connection interface through which the transfer program reaches every database.
#pragma once

#include "columninfo.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace P5 {

// One raw result row: per column the bytes as the database delivers them, up to the first zero
// byte. QByteArray keeps them zero-terminated (constData()) and each copy stays valid on its own.
using RawRow = QList<QByteArray>;

// Abstract connection: holds the connection parameters, the whole result of the last statement
// and the last error text. Not a QObject. Every use creates an object (createDatabase()), opens
// it, runs statements, reads their results, closes it and deletes it. Failures are reported by a
// false, empty or null result and by lastError() plus debug lines; nothing throws and nothing is
// shown to the user. Statement and result texts are ISO 8859-1 or UTF-8 by an encoding name per
// statement ("utf-8" or "utf8" in the name means UTF-8).
class Database
{
public:
    Database();
    virtual ~Database();

    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    virtual bool createDatabase() = 0;
    virtual bool isOpen() const = 0;
    virtual bool open(bool readOnly = false) = 0;
    virtual bool close() = 0;
    // Runs one statement and keeps its whole result: text rows (raw false) or raw rows (raw
    // true); NULL reads as an empty text or empty byte string. Unless a driver overrides it,
    // execBound() without values.
    virtual bool exec(const QString &sql, bool raw = false,
                      const QString &resultEncoding = QString(),
                      const QString &sqlEncoding = QString());
    // The same with "?" placeholders bound to values. Use it for every value a user typed or a
    // file brought in. A null QVariant binds NULL, a QByteArray its bytes, anything else its text.
    virtual bool execBound(const QString &sql, const QVariantList &values, bool raw = false,
                           const QString &resultEncoding = QString(),
                           const QString &sqlEncoding = QString()) = 0;

    virtual QList<QStringList> resultRows() const;
    virtual QList<RawRow> resultRawRows() const;
    virtual QString lastError() const;
    virtual int rowCount() const;
    virtual int columnCount() const;
    virtual QStringList columnNames() const;
    // Always empty, in every driver.
    virtual QStringList columnTypes() const;

    virtual QStringList tables() = 0;
    virtual QStringList views() { return {}; }
    virtual QStringList procedures() { return {}; }
    virtual QString procedureSource(const QString &) { return {}; }
    virtual QStringList procedureParameters(const QString &, bool) { return {}; }
    virtual QList<ColumnInfo> tableStructure(const QString &) { return {}; }
    virtual QStringList primaryKey(const QString &) { return {}; }
    virtual QStringList triggers() { return {}; }
    virtual QStringList generators() { return {}; }
    virtual QStringList functions() { return {}; }
    virtual QStringList exceptions() { return {}; }
    virtual QStringList domains() { return {}; }
    virtual QStringList roles() { return {}; }
    virtual QString triggerSource(const QString &) { return {}; }
    virtual QString generatorSource(const QString &) { return {}; }
    virtual QString domainSource(const QString &) { return {}; }

    // Setters take effect at the next open(); nothing reconnects by itself.
    void setConnection(const QString &databaseName, const QString &host, const QString &user,
                       const QString &password, qint32 port);
    void setDatabaseName(const QString &name) { m_databaseName = name; }
    void setHost(const QString &host) { m_host = host; }
    void setUser(const QString &user) { m_user = user; }
    void setPassword(const QString &password) { m_password = password; }
    void setPort(qint32 port) { m_port = port; }
    void setExtra(const QString &extra) { m_extra = extra; }
    // Sets user and password, then opens.
    bool open(const QString &user, const QString &password, bool readOnly = false);

    QString databaseName() const { return m_databaseName; }
    QString host() const { return m_host; }
    QString user() const { return m_user; }
    qint32 port() const { return m_port; }
    QString extra() const { return m_extra; }

protected:
    // Drops the held result (rows, raw rows, names, counts); the error text stays.
    void clearResult();

    QString m_databaseName;
    QString m_host;
    QString m_user;
    QString m_password;
    qint32 m_port = 0;
    QString m_extra;

    // The result of the last statement and the last error text; the drivers fill them.
    QList<QStringList> m_rows;
    QList<RawRow> m_rawRows;
    QStringList m_columnNames;
    int m_columnCount = 0;
    int m_rowCount = 0;
    QString m_error;
};

} // namespace P5
