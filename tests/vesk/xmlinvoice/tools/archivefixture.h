// A program folder with an empty practice database and hand-made archive rows of stored
// invoices: only the columns the tools read.
#pragma once

#include "psqlitedatabase.h"
#include "testsupport.h"

#include <QStringList>

#include <memory>

class ArchiveFixture
{
public:
    ArchiveFixture();
    ~ArchiveFixture();
    bool isValid() const { return m_valid; }
    PSQLiteDatabase *db() { return &m_db; }
    TestSupport::TempProgramFolder &folder() { return *m_folder; }

    struct Invoice
    {
        int number = 1;
        int patient = 1;
        QString law = QStringLiteral("0");
        QString reason = QStringLiteral("0");
        QString canton = QStringLiteral("BE");
        QString tiers = QStringLiteral("TG");
        QString amount = QStringLiteral("100.00");
        QString storno;
        QStringList dates; // one position per date, yyyyMMdd
    };
    // Adds r_vesk, r_patienten_1_vesk and the positions; false on an SQL error.
    bool add(const Invoice &invoice);
    // "nr=vergart" of every r_vesk row, in number order.
    QStringList tiersModes();

private:
    std::unique_ptr<TestSupport::TempProgramFolder> m_folder;
    QString m_savedFolder;
    PSQLiteDatabase m_db;
    bool m_valid = false;
};
