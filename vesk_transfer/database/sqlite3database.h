// The SQLite 3 driver.
#pragma once

#include "database.h"

struct sqlite3;
struct sqlite3_stmt;

namespace P5 {

// Connection to an SQLite 3 file for the table windows and input forms whose settings name the
// "sqlite3" driver. Keeps per result column its origin name and declared type (tableStructure()).
// tables() and views() use a read-only connection of their own and work without open().
class SQLite3Database : public Database
{
public:
    explicit SQLite3Database(const QString &fileName);
    ~SQLite3Database() override;

    using Database::open;

    bool createDatabase() override { return false; }
    bool isOpen() const override { return m_open; }
    bool open(bool readOnly = false) override;
    bool close() override;
    bool execBound(const QString &sql, const QVariantList &values, bool raw = false,
                   const QString &resultEncoding = QString(),
                   const QString &sqlEncoding = QString()) override;
    // Sorted names, read on a connection of their own; result and error stay untouched.
    QStringList tables() override;
    QStringList views() override;
    // The column records of the last exec, whatever the table name says.
    QList<ColumnInfo> tableStructure(const QString &table) override;

private:
    QStringList catalogueNames(const char *query) const;

    bool m_open = false;
    QList<ColumnInfo> m_columnInfos;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
};

} // namespace P5
