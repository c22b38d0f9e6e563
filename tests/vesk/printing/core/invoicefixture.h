// A practice database in a temporary program folder with the parties of one invoice, and the
// invoice data a caller hands to the writer.
#pragma once

#include "invoicewriter.h"
#include "psqlitedatabase.h"

#include "testsupport.h"

#include <memory>

class InvoiceFixture
{
public:
    InvoiceFixture();
    ~InvoiceFixture();

    bool isValid() const { return m_valid; }
    PSQLiteDatabase *db() { return &m_db; }
    TestSupport::TempProgramFolder &folder() { return *m_folder; }

    // Therapist 1 (biller, provider), therapist 2, patient 1/1 (Anna Muster), payer 30001.
    InvoiceWriteRequest request(const QString &number = QStringLiteral("1"));
    // The three services of the main road: TARMED 00.0010 x1, 00.0020 x2, a medicament x2.
    static QList<ServicePosition> mainRoadPositions();
    // The mixed invoice: the main road's TARMED rows (00.0020 marked "#"), its medicament at
    // 2.6 % VAT (4.82), an own service at 8.1 % (43.24), a laboratory position (25.00) and an own
    // service marked "*" (older versions' "not obligatory", 10.81).
    static QList<ServicePosition> mixedPositions();
    // n TARMED positions of 10.00 each (tax-point value 1).
    static QList<ServicePosition> tenFrancPositions(int n);
    InvoiceWriterSettings settings() const;

    // The stored documents of an invoice, decoded: orig, kopie, ez, orig_esr, kopie_esr.
    QList<QByteArray> storedPdfs(const QString &number);
    int rowCount(const QString &table, const QString &where = QString());

private:
    std::unique_ptr<TestSupport::TempProgramFolder> m_folder;
    QString m_savedFolder;
    PSQLiteDatabase m_db;
    bool m_valid = false;
};
