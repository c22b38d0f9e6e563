// The ESR payment records the bookkeeping places above its statement lines. The records come
// from the billing menu's ESR reader once it is joined here; until then readEsrRecords is a small
// reader of ESR record files (v11, fixed positions of vesk.ini's section ESR-Dateien) of its own.
#pragma once

#include <QDate>
#include <QString>
#include <QVector>

namespace Bookkeeping {

// Field positions: start counted from 0, length; from "N(L)" of ESR-Dateien.
struct EsrField
{
    int start = 0;
    int length = 0;
};

struct EsrPositions
{
    EsrField transactionType{2, 1};
    EsrField reference{12, 27};
    EsrField amount{39, 10};
    EsrField creditDate{71, 6};
    QString creditCode = QStringLiteral("2");
};

// One payment: a credit record of the file.
struct EsrRecord
{
    QString participant; // ESR participant number
    QString reference;   // the whole reference number field
    qint64 amountRappen = 0;
    QDate creditDate;     // booked on the account ("Gutschriftdatum")
    QDate processingDate; // processed by the bank ("Verarbeitung")
    QDate paymentDate;    // paid in by the payer ("Einzahlung")
    QString code;         // transaction code of the record
    int feeRappen = 0;    // the record's fee
};

struct EsrFile
{
    QVector<EsrRecord> records; // the credit records, in file order
    bool readable = false;
};

// The credit records of an ESR record file (lines ending LF or CR LF; other records skipped).
EsrFile readEsrRecords(const QString &path, const EsrPositions &positions);
// The same from the file's bytes (local 8-bit encoding).
QVector<EsrRecord> esrRecordsOfBytes(const QByteArray &bytes, const EsrPositions &positions);

} // namespace Bookkeeping
