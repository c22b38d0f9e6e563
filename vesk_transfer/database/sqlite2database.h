// The "SQLite 2" driver: the practice program's database files.
#pragma once

#include "database.h"

struct sqlite3;

namespace P5 {

// Connection to a file of the practice program (the practice database, the tariff database).
// Those files are SQLite 3 files here, so the driver works through the sqlite3 C API and gives
// the results the practice program's own database class reads: every value as text, INTEGER
// values in decimal (zero-padded to 8 digits in DATE-declared columns when between 0 and
// 99999999), REAL values with up to 15 significant digits. Texts reach the file in UTF-8, as the
// practice program writes them, also when the statement is sent in ISO 8859-1 (which only limits
// the characters); read in ISO 8859-1 they come back as the characters stored. Runs only the
// first statement of a text. Catalogue operations other than tables() give empty results.
class SQLite2Database : public Database
{
public:
    explicit SQLite2Database(const QString &fileName);
    ~SQLite2Database() override;

    using Database::open;

    bool createDatabase() override { return false; }
    bool isOpen() const override { return m_db != nullptr; }
    // readOnly is ignored: the file is opened for reading and writing, created when missing.
    bool open(bool readOnly = false) override;
    // False with "ERROR: database did not close." when the library refuses.
    bool close() override;
    bool execBound(const QString &sql, const QVariantList &values, bool raw = false,
                   const QString &resultEncoding = QString(),
                   const QString &sqlEncoding = QString()) override;
    // The user tables in the order the library keeps them; leaves result and error alone.
    QStringList tables() override;

    // The name of the library's own text encoding, which an empty encoding name stands for.
    static QString libraryEncoding();

private:
    QString failureText(const QString &sql, const QString &message) const;

    sqlite3 *m_db = nullptr;
};

} // namespace P5
