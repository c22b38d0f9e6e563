// A practice database with many open cases for the invoice generator's tests and benchmark.
#pragma once

#include "psqlitedatabase.h"
#include "testsupport.h"

#include <memory>

class GeneratorFixture
{
public:
    // cases patients with one case each and perCase open services (medicaments the catalogues do
    // not know, so they are invoiced as recorded); patient 1000 (or the number after the last case,
    // when there are more) has left the practice.
    explicit GeneratorFixture(int cases = 12, int perCase = 3);
    ~GeneratorFixture();

    bool isValid() const { return m_valid; }
    PSQLiteDatabase *db() { return &m_db; }
    QString file() const;
    bool exec(const QString &sql, const QVariantList &params = {});
    QString value(const QString &sql, const QVariantList &params = {});
    int count(const QString &table, const QString &where = QString(), const QVariantList &params = {});
    // The open services, sorted, without rowid.
    QList<QStringList> openServices();

private:
    std::unique_ptr<TestSupport::TempProgramFolder> m_folder;
    QString m_savedFolder;
    PSQLiteDatabase m_db;
    bool m_valid = false;
};
